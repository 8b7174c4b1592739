// What the configuration tree says about the connected device, read by the plug-in's own configuration code
// over the host given, exactly as the plug-in's availability query reads it: the identification and the flash
// layout. For a host that shows the layout or checks a sector selection against it without a flash operation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/ConfigRecords.h"
#include "tolvaric/IFlashHost.h"

namespace layout {

struct NamedFlashRange {
    std::string sName;  // ProgramFlash, ProgramFlashOtp, DataFlash, DataFlashOtp
    FlashRange range;
};

struct DeviceLayout {
    std::string sConfigFile;
    std::string sCoreType;
    std::string sPartName;  // empty: the default part
    std::string sLibrary;
    uint32_t uiLibraryVersion = 0;
    bool bBigEndian = false;
    std::string sPllType;
    std::string sPllFrequency;
    RamInfo ram;
    std::vector<NamedFlashRange> vRanges;
    std::vector<FlashBank> vBanks;
    std::vector<FlashSector> vSectors;  // sectors and OTP areas (number "-1")
    // What validating the configuration files found without stopping the load, one text per finding.
    std::vector<std::string> vWarnings;
};

// The host answers the identification reads (device and part registers, the status register's byte order)
// and names the installation directory that holds the tree.
DeviceLayout ReadDeviceLayout(IFlashHost& host, const std::string& targetName, const std::string& cpuIsaName);

}  // namespace layout
