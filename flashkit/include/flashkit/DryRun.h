// --dry-run: what program, erase and blank-check would do, worked out from the configuration tree and the
// settings alone, with no WriteData or PerformOperation: per bank, the sectors an erase would take and the
// bytes and blocks a load would write, or the ranges a blank check would check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flash/AddressRange.h"
#include "flashkit/DeviceDescription.h"
#include "flashkit/HostProperties.h"
#include "flashkit/LoadPlan.h"
#include "image/Image.h"

namespace flashkit {

struct BankWork {
    std::string sBank;
    std::vector<std::string> vErasedSectors;  // sector numbers, in configuration order
    uint64_t ullErasedBytes = 0;
    uint64_t ullWrittenBytes = 0;
    uint64_t ullBlocks = 0;              // WriteData calls
    std::vector<AddressRange> vChecked;  // what a blank check checks
};

// The sectors a program load's erase takes: those it touches, or the selected ones, or those the ranges
// select; none for a verify-only load.
std::vector<FlashSector> LoadErasedSectors(const LoadPlan& plan, const PropertyMap& properties,
                                           const DeviceDescription& device);
// Whether one of `sectors` holds `address`.
bool SectorsHold(const std::vector<FlashSector>& sectors, uint32_t address);

// The sectors the load's erase takes and the plan's bytes in the pieces the load hands over (of `blockSize`,
// whole correction units where the load hands those over, blocks closer than `joinGap` joined), per bank.
std::vector<BankWork> PlanLoad(const LoadPlan& plan, const PropertyMap& properties,
                               const DeviceDescription& device, uint32_t blockSize, uint32_t joinGap);
// The sectors an erase takes: the selected ones, or in range mode those the ranges select.
std::vector<BankWork> PlanErase(const PropertyMap& properties, const DeviceDescription& device);

// What a blank check checks: every bank whole, or in range mode the ranges.
std::vector<BankWork> PlanBlankCheck(const PropertyMap& properties, const DeviceDescription& device);

}  // namespace flashkit
