/*
 * Loads the configuration through a temporary device object on the caller's host and copies the
 * outcome into a plain record. LoadConfiguration has to run before the copying, since the members
 * read here describe its result. The record holds its own values and outlives the device object,
 * and an exception from the load passes to the caller.
 */
#include "boundary/FlashTolvaric.h"
#include "config/DeviceLayout.h"
#include "config/XMLConfigReader.h"

namespace layout {

DeviceLayout ReadDeviceLayout(IFlashHost& host, const std::string& targetName,
                              const std::string& cpuIsaName) {
    FlashTolvaric device(&host, targetName, cpuIsaName, "");
    device.LoadConfiguration();
    DeviceLayout description;
    description.sConfigFile = device.m_sConfigFile;
    description.sCoreType = device.m_sCoreType;
    description.sPartName = device.m_sPartName;
    description.sLibrary = device.m_sLibrary;
    description.uiLibraryVersion = device.m_uiLibraryVersion;
    description.bBigEndian = device.m_bBigEndian;
    description.sPllType = device.m_sPllType;
    description.sPllFrequency = device.m_sPllFrequency;
    description.ram = device.m_Ram;
    // All four names are listed even when a range is absent, so users of the record must test
    // bPresent.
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

}  // namespace layout
