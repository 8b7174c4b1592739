/*
 * Lists what the chosen tree supports, without opening a session.
 */
#include "ListCommand.h"

#include "Session.h"
#include "SupportList.h"
#include "flashkit/XmlPlatform.h"

namespace tolflash {

void List(const Invocation&, const SettingLayers& layers, Console& console, ListResult& result) {
    // Declared first so that it outlives the whole listing.
    const XmlPlatform xmlPlatform;
    ListSupport(ChosenTreeDirectory(layers.Merged()), console, result.listing);
}

}  // namespace tolflash
