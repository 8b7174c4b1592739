/*
 * Answers flash questions by scanning the records that ReadDeviceLayout filled, which the queries
 * leave unchanged.
 */
#include "DeviceDescription.h"

#include "config/AddressArea.h"
#include "config/DecimalNumber.h"

namespace tolflash {

std::vector<SectorId> DeviceDescription::ErasableSectors() const {
    std::vector<SectorId> sectors;
    for (const FlashSector& sector : vSectors) {
        // Number "-1" marks an OTP area, not a sector, so it is dropped before
        // ParseUnsignedDecimal gets the text.
        if (sector.sNumber != "-1" && sector.sType == "Flash") {
            sectors.push_back({ParseUnsignedDecimal(sector.sBank), ParseUnsignedDecimal(sector.sNumber)});
        }
    }
    return sectors;
}

bool DeviceDescription::InOtpArea(uint32_t address) const {
    for (const NamedFlashRange& area : vRanges) {
        // Ordinary flash ranges are passed over by name, so an address found only in those gives
        // false.
        if ((area.sName == "ProgramFlashOtp" || area.sName == "DataFlashOtp") &&
            InFlashRange(area.range, address)) {
            return true;
        }
    }
    return false;
}

DeviceDescription DescribeDevice(IFlashHost& host, const std::string& targetName,
                                 const std::string& cpuIsaName) {
    return {layout::ReadDeviceLayout(host, targetName, cpuIsaName)};
}

}  // namespace tolflash
