// What the configuration tree says about the connected device: the identification and the flash layout that
// `info` shows and that the sector options are checked against. A debugger host reads the same tree to offer
// its sector selection; the tools read it through the configuration layout library (the plug-in's own
// configuration code, run in-process on the same host), so that both always agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/DeviceLayout.h"
#include "tolvaric/IFlashHost.h"

namespace flashkit {

using layout::NamedFlashRange;

// What an erased flash byte (data or correction) reads.
constexpr uint8_t kErasedValue = 0xFF;

struct SectorId {
    uint32_t uiBank = 0;
    uint32_t uiSector = 0;
    bool operator==(const SectorId& other) const {
        return uiBank == other.uiBank && uiSector == other.uiSector;
    }
};

struct DeviceDescription : layout::DeviceLayout {
    // What the plug-in's configuration load reported to the host (ReportError), in order.
    std::vector<std::string> vReportedErrors;

    // The plug-in reports the device available: a description file and an algorithm library were found.
    bool Available() const { return !sConfigFile.empty() && !sLibrary.empty(); }
    // The erasable sectors, in configuration order.
    std::vector<SectorId> ErasableSectors() const;
    // Whether `address` lies in an OTP area or its correction bytes, where a program load writes only with
    // OTP programming on.
    bool InOtpArea(uint32_t address) const;
};

// Reads the description as the plug-in's availability query does; the host answers the identification reads,
// and the errors the load reports to it are kept in the description too.
DeviceDescription DescribeDevice(IFlashHost& host, const std::string& targetName,
                                 const std::string& cpuIsaName);

}  // namespace flashkit
