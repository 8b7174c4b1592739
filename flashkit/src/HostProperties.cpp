#include "flashkit/HostProperties.h"

#include "flashkit/FlashOptions.h"

namespace flashkit {

std::string SectorPropertyName(const SectorId& sector) {
    return "FlashBank" + std::to_string(sector.uiBank) + "Sector" + std::to_string(sector.uiSector);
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
    return properties.at("FlashProgramVerifyOnly") != "1" && properties.at("FlashRangeToggle") != "1" &&
           properties.at("FlashEraseSelection") == kNecessarySectorsOnly;
}

}  // namespace flashkit
