/*
 * Two steps that commands take in order: Describe, then Connect with its result.
 */
#include "Preparation.h"

#include "HostPropertyBuilder.h"

namespace tolflash {

Preparation Describe(Session& session, const std::string& command, const SettingLayers& layers) {
    Preparation preparation;
    preparation.description = session.Describe();
    // Needs the description, so it must follow session.Describe().
    preparation.properties = BuildHostProperties(command, layers, preparation.description);
    return preparation;
}

FlashDriver& Connect(Session& session, const Preparation& preparation) {
    // Set before connecting, so that the plug-in connects with them.
    session.SetProperties(preparation.properties);
    return session.Connect();
}

}  // namespace tolflash
