// Where the flash cells of a chip lie: which area, sector and correction byte an address belongs to.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/ChipDescription.h"

namespace sim {

// The place of one flash address.
struct FlashLocation {
    const FlashAreaLayout* pArea = nullptr;  // null: not a flash address
    bool bCorrection = false;                // in the area's correction bytes
    // The sector whose data or correction bytes hold the address; null for OTP.
    const FlashSectorLayout* pSector = nullptr;
};

// The sectors of an area follow each other in address order, as chip files give them.
class FlashLayout {
  public:
    explicit FlashLayout(const std::vector<FlashAreaLayout>& areas) : m_vAreas(areas) {}

    // Where [address, address + size) lies; pArea is null unless the whole range is in one cell range.
    FlashLocation Locate(uint32_t address, uint32_t size = 1) const;
    // Address of the correction byte of the 8-byte unit holding data address `address` of `area`.
    static uint32_t CorrectionAddress(const FlashAreaLayout& area, uint32_t address);
    static uint32_t CorrectionLength(uint32_t dataLength) { return dataLength / 8; }
    // Every cell range (data and correction of each area), in the order of the chip description.
    std::vector<MemoryRegion> AllCells() const;
    const std::vector<FlashAreaLayout>& Areas() const { return m_vAreas; }

  private:
    // The sector of `area` that holds the data bytes [address, address + size); null when none does.
    static const FlashSectorLayout* SectorHolding(const FlashAreaLayout& area, uint32_t address,
                                                  uint64_t size);
    // The first data address of the 8-byte unit whose correction byte is at `correctionAddress`.
    static uint32_t DataAddress(const FlashAreaLayout& area, uint32_t correctionAddress);

    std::vector<FlashAreaLayout> m_vAreas;
};

}  // namespace sim
