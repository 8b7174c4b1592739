#include "DeviceDescription.h"

#include "boundary/FlashTolvaric.h"
#include "config/AddressArea.h"
#include "config/DecimalNumber.h"
#include "config/XMLConfigReader.h"

namespace tolflash {

std::vector<SectorId> DeviceDescription::ErasableSectors() const {
    std::vector<SectorId> sectors;
    for (const FlashSector& sector : vSectors) {
        if (sector.sNumber != "-1" && sector.sType == "Flash") {
            sectors.push_back({ParseUnsignedDecimal(sector.sBank), ParseUnsignedDecimal(sector.sNumber)});
        }
    }
    return sectors;
}

bool DeviceDescription::InOtpArea(uint32_t address) const {
    for (const NamedFlashRange& area : vRanges) {
        if ((area.sName == "ProgramFlashOtp" || area.sName == "DataFlashOtp") &&
            InFlashRange(area.range, address)) {
            return true;
        }
    }
    return false;
}

DeviceDescription DescribeDevice(IFlashHost& host, const std::string& targetName,
                                 const std::string& cpuIsaName) {
    FlashTolvaric device(&host, targetName, cpuIsaName, "");
    device.LoadConfiguration();
    DeviceDescription description;
    description.sConfigFile = device.m_sConfigFile;
    description.sCoreType = device.m_sCoreType;
    description.sPartName = device.m_sPartName;
    description.sLibrary = device.m_sLibrary;
    description.uiLibraryVersion = device.m_uiLibraryVersion;
    description.bBigEndian = device.m_bBigEndian;
    description.sPllType = device.m_sPllType;
    description.sPllFrequency = device.m_sPllFrequency;
    description.ram = device.m_Ram;
    description.vRanges = {{"ProgramFlash", device.m_ProgramFlash},
                           {"ProgramFlashOtp", device.m_ProgramFlashOtp},
                           {"DataFlash", device.m_DataFlash},
                           {"DataFlashOtp", device.m_DataFlashOtp}};
    description.vBanks = device.m_vBanks;
    description.vSectors = device.m_vSectors;
    if (device.m_pConfigReader != nullptr) {
        description.vWarnings = device.m_pConfigReader->Diagnostics();
    }
    return description;
}

}  // namespace tolflash
