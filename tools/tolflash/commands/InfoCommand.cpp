/*
 * Describes the device, connects the plug-in with the properties built from that description, then
 * shows the description and optionally draws it. No driver operation is performed after
 * connecting.
 */
#include "InfoCommand.h"

#include "InfoReport.h"
#include "LayoutPicture.h"
#include "OperationSettings.h"
#include "Preparation.h"

namespace tolflash {

void Info(const Invocation& invocation, const SettingLayers& layers, Console& console, InfoResult& result) {
    const SettingValues values = layers.Merged();
    const OperationSettings settings = ReadOperationSettings(values);
    Session session(values, console);
    const Preparation preparation = Describe(session, invocation.sCommand, layers);
    Connect(session, preparation);
    result.sTargetName = session.GetTarget().Name();
    ShowDeviceInfo(preparation.description, result.sTargetName, console);
    result.shown = preparation.description;
    // The empty fates draw the map without marking anything done to a sector.
    WriteLayout(settings.layoutSvg, session, preparation.description, {}, invocation.sCommand);
}

}  // namespace tolflash
