/*
 * Refuses a command whose properties select nothing, by one of two tests. An erase in range mode
 * is judged by its address ranges alone; everything else is judged by the properties of the
 * erasable sectors.
 */
#include "SectorSelection.h"

#include "flashkit/RangeList.h"
#include "tolvaric/PropertyNames.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::RangesHold;
using flashkit::ReadRangeList;
using flashkit::SectorId;
using flashkit::SectorPropertyName;
using toolkit::UsageError;

namespace {

// A sector whose property is missing counts as not selected, as does any value but "1".
bool Selected(const PropertyMap& properties, const SectorId& sector) {
    const auto it = properties.find(SectorPropertyName(sector));
    return it != properties.end() && it->second == "1";
}

bool RangesSelectASector(const std::vector<AddressRange>& ranges, const DeviceDescription& description) {
    for (const FlashSector& sector : description.vSectors) {
        // Either end of the sector is enough. For a sector from 0x1000 to 0x1FFF, the range 0x1F00
        // to 0x20FF selects it, while 0x1400 to 0x14FF lies inside it and does not.
        if (sector.sNumber != "-1" && sector.sType == "Flash" &&
            (RangesHold(ranges, sector.uiStartAddress) ||
             RangesHold(ranges, LastAddressOf(sector.uiStartAddress, sector.uiLength)))) {
            return true;
        }
    }
    return false;
}

}  // namespace

void CheckSectorsSelected(const std::string& command, const Preparation& preparation) {
    const PropertyMap& properties = preparation.properties;
    // An erase needs the toggle among the properties, and the ranges too in range mode: at()
    // throws when one is missing.
    if (command == "erase" && properties.at(tolvaric::kFlashRangeToggle) == "1") {
        const std::string& text = properties.at(tolvaric::kFlashRangeAddr);
        if (RangesSelectASector(ReadRangeList(text, tolvaric::kFlashRangeAddr), preparation.description)) {
            return;
        }
        throw UsageError(
            "erase: the ranges " + text +
            " select no sector: a range selects each sector whose first or last address it holds "
            "(and the whole sector is erased)");
    }
    for (const SectorId& sector : preparation.description.ErasableSectors()) {
        if (Selected(properties, sector)) {
            return;
        }
    }
    throw UsageError(command + ": no sector is selected");
}

}  // namespace tolflash
