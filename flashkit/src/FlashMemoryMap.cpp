#include "flashkit/FlashMemoryMap.h"

#include <algorithm>

namespace flashkit {
namespace {

using remote::MemoryMapEntry;

bool IsOtpArea(const FlashSector& area) {
    return area.sNumber == "-1";
}

bool IsErasable(const FlashSector& sector) {
    return !IsOtpArea(sector) && sector.sType == "Flash";
}

uint64_t EndOf(const MemoryMapEntry& entry) {
    return uint64_t{entry.uiStart} + entry.uiLength;
}

}  // namespace

std::vector<MemoryMapEntry> MemoryMapOf(const DeviceDescription& device, bool withOtp) {
    std::vector<MemoryMapEntry> entries;
    if (device.ram.uiLength != 0) {
        entries.push_back({MemoryMapEntry::Kind::kRam, device.ram.uiStartAddress, device.ram.uiLength, 0});
    }
    std::vector<const FlashSector*> blocks;
    for (const FlashSector& sector : device.vSectors) {
        if ((IsErasable(sector) || (withOtp && IsOtpArea(sector))) && sector.uiLength != 0) {
            blocks.push_back(&sector);
        }
    }
    std::sort(blocks.begin(), blocks.end(), [](const FlashSector* a, const FlashSector* b) {
        return a->uiStartAddress < b->uiStartAddress;
    });
    std::vector<MemoryMapEntry> flash;
    for (const FlashSector* block : blocks) {
        MemoryMapEntry* run = flash.empty() ? nullptr : &flash.back();
        if (run != nullptr && run->uiBlockSize == block->uiLength && EndOf(*run) == block->uiStartAddress) {
            run->uiLength += block->uiLength;
        } else {
            flash.push_back(
                {MemoryMapEntry::Kind::kFlash, block->uiStartAddress, block->uiLength, block->uiLength});
        }
    }
    entries.insert(entries.end(), flash.begin(), flash.end());
    std::sort(entries.begin(), entries.end(),
              [](const MemoryMapEntry& a, const MemoryMapEntry& b) { return a.uiStart < b.uiStart; });
    return entries;
}

}  // namespace flashkit
