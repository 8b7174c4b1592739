// Which sector an erase inside a program load failed on. For each block it is given, the plug-in erases the
// sectors the block meets (by their flash or their correction bytes) that the load has not erased yet, bank
// by bank in the configuration's order, and names no sector when one fails; the host counts the erase runs
// of the failed block's write to tell which.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "flashkit/DeviceDescription.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::ToolError;

struct FailedErase {
    struct Span {
        uint64_t ullStart = 0;
        uint64_t ullEnd = 0;  // one past the last byte
    };
    Span block;                 // the block whose write failed in its erase
    std::vector<Span> vBefore;  // the blocks the load wrote before it
    uint64_t ullEraseRuns = 0;  // the erase runs of that write, the failed one included
};

// The sector, when the description tells it.
std::optional<FlashSector> SectorOfFailedErase(const FailedErase& erase, const DeviceDescription& device);

// `error` with the failed sector named, when `erase` tells it; else `error` as it is.
ToolError WithFailedSector(const ToolError& error, const std::optional<FailedErase>& erase,
                           const DeviceDescription& device);

}  // namespace flashkit
