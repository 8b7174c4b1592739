// What the configuration tree says about the connected device: the identification and the flash layout that
// `info` shows and that the sector options are checked against. A debugger host reads the same tree to offer
// its sector selection; tolflash reads it with the plug-in's own configuration code, run in-process on the
// same host, so that both always agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/ConfigRecords.h"
#include "tolvaric/IFlashHost.h"

namespace tolflash {

struct NamedFlashRange {
    std::string sName;  // ProgramFlash, ProgramFlashOtp, DataFlash, DataFlashOtp
    FlashRange range;
};

struct SectorId {
    uint32_t uiBank = 0;
    uint32_t uiSector = 0;
    bool operator==(const SectorId& other) const {
        return uiBank == other.uiBank && uiSector == other.uiSector;
    }
};

struct DeviceDescription {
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

    // The plug-in reports the device available: a description file and an algorithm library were found.
    bool Available() const { return !sConfigFile.empty() && !sLibrary.empty(); }
    // The erasable sectors, in configuration order.
    std::vector<SectorId> ErasableSectors() const;
    // Whether `address` lies in an OTP area or its correction bytes, where a program load writes only with
    // OTP programming on.
    bool InOtpArea(uint32_t address) const;
};

// Reads the description as the plug-in's availability query does; the host answers the identification reads.
DeviceDescription DescribeDevice(IFlashHost& host, const std::string& targetName,
                                 const std::string& cpuIsaName);

}  // namespace tolflash
