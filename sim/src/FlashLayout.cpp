#include "sim/FlashLayout.h"

namespace sim {
namespace {

bool Holds(uint32_t start, uint32_t length, uint32_t address, uint32_t size) {
    return address >= start && uint64_t{address} + size <= uint64_t{start} + length;
}

}  // namespace

FlashLocation FlashLayout::Locate(uint32_t address, uint32_t size) const {
    for (const FlashAreaLayout& area : m_vAreas) {
        const bool data = Holds(area.uiStart, area.uiLength, address, size);
        const bool correction = Holds(area.uiCorrectionStart, CorrectionLength(area.uiLength), address, size);
        if (!data && !correction) {
            continue;
        }
        FlashLocation location{&area, correction, nullptr};
        for (const FlashSectorLayout& sector : area.vSectors) {
            const bool inSector = data ? Holds(sector.uiStart, sector.uiLength, address, size)
                                       : Holds(CorrectionAddress(area, sector.uiStart),
                                               CorrectionLength(sector.uiLength), address, size);
            if (inSector) {
                location.pSector = &sector;
            }
        }
        return location;
    }
    return {};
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
