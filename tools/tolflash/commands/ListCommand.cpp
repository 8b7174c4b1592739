#include "ListCommand.h"

#include "Session.h"
#include "SupportList.h"
#include "XmlPlatform.h"

namespace tolflash {

void List(const Invocation&, const SettingLayers& layers, Console& console, ReportResult& result) {
    const XmlPlatform xmlPlatform;
    ReportSupport(ChosenTreeDirectory(layers.Merged()), console, result.fields);
}

}  // namespace tolflash
