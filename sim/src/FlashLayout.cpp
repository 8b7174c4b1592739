#include "sim/FlashLayout.h"

#include <algorithm>

namespace sim {
namespace {

bool Holds(uint32_t start, uint32_t length, uint64_t address, uint64_t size) {
    return address >= start && address + size <= uint64_t{start} + length;
}

}  // namespace

FlashLocation FlashLayout::Locate(uint32_t address, uint32_t size) const {
    for (const FlashAreaLayout& area : m_vAreas) {
        const bool data = Holds(area.uiStart, area.uiLength, address, size);
        const bool correction = Holds(area.uiCorrectionStart, CorrectionLength(area.uiLength), address, size);
        if (data || correction) {
            return {&area, correction,
                    data ? SectorHolding(area, address, size)
                         : SectorHolding(area, DataAddress(area, address), uint64_t{size} * 8)};
        }
    }
    return {};
}

// The sectors follow each other in address order: the one that starts last at or below the address is the
// only one that can hold it. A range of correction bytes lies in a sector when its 8-byte units do.
const FlashSectorLayout* FlashLayout::SectorHolding(const FlashAreaLayout& area, uint32_t address,
                                                    uint64_t size) {
    const auto after = std::upper_bound(
        area.vSectors.begin(), area.vSectors.end(), address,
        [](uint32_t value, const FlashSectorLayout& sector) { return value < sector.uiStart; });
    if (after == area.vSectors.begin()) {
        return nullptr;
    }
    const FlashSectorLayout& sector = *std::prev(after);
    return Holds(sector.uiStart, sector.uiLength, address, size) ? &sector : nullptr;
}

uint32_t FlashLayout::DataAddress(const FlashAreaLayout& area, uint32_t correctionAddress) {
    return area.uiStart + (correctionAddress - area.uiCorrectionStart) * 8;
}

uint32_t FlashLayout::CorrectionAddress(const FlashAreaLayout& area, uint32_t address) {
    return area.uiCorrectionStart + (address - area.uiStart) / 8;
}

std::vector<MemoryRegion> FlashLayout::AllCells() const {
    std::vector<MemoryRegion> cells;
    for (const FlashAreaLayout& area : m_vAreas) {
        cells.push_back({area.uiStart, area.uiLength});
        cells.push_back({area.uiCorrectionStart, CorrectionLength(area.uiLength)});
    }
    return cells;
}

}  // namespace sim
