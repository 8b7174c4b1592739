/*
 * Merges the setting layers for the tree and the plug-in path, but leaves the host properties to a
 * callback, since they need a device description.
 */
#include "GdbFlashSettings.h"

#include "HostPropertyBuilder.h"
#include "Session.h"
#include "toolkit/ToolLocations.h"

namespace tolflash {

flashkit::FlashServerSettings FlashServerSettingsOf(const SettingLayers& layers) {
    const SettingValues settings = layers.Merged();
    flashkit::FlashServerSettings server;
    server.sTreeDirectory = ChosenTreeDirectory(settings);
    server.sPlugin = settings.ValueOr("plugin", toolkit::DefaultLocations().sPlugin);
    // Captures the layers by value, because the callback outlives this call.
    server.hostProperties = [layers](const flashkit::DeviceDescription& description) {
        return BuildHostProperties("gdb-proxy", layers, description);
    };
    return server;
}

}  // namespace tolflash
