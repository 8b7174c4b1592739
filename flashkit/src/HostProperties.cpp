#include "flashkit/HostProperties.h"

#include "flashkit/FlashOptions.h"
#include "tolvaric/PropertyNames.h"

namespace flashkit {

std::string SectorPropertyName(const SectorId& sector) {
    return tolvaric::SectorPropertyName(std::to_string(sector.uiBank), std::to_string(sector.uiSector));
}

PropertyMap DefaultHostProperties(const DeviceDescription& device) {
    PropertyMap properties;
    for (const FlashOption& option : FlashOptions()) {
        properties[option.pName] = option.pDefault;
    }
    for (const SectorId& sector : device.ErasableSectors()) {
        properties[SectorPropertyName(sector)] = "0";
    }
    return properties;
}

bool ErasesTouchedSectors(const PropertyMap& properties) {
    return properties.at(tolvaric::kFlashProgramVerifyOnly) != "1" &&
           properties.at(tolvaric::kFlashRangeToggle) != "1" &&
           properties.at(tolvaric::kFlashEraseSelection) == kNecessarySectorsOnly;
}

}  // namespace flashkit
