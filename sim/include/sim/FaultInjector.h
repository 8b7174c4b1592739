// Faults of the flash cells for tests: bits stuck at a value (they read it from the moment they are stuck,
// whatever is programmed, erased or written afterwards) and sectors whose erase and programming fail.
#pragma once

#include <cstdint>
#include <set>

#include "sim/FlashMemory.h"

namespace sim {

class FaultInjector {
  public:
    explicit FaultInjector(FlashMemory& cells) : m_cells(cells) {}
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    // Bit `bit` (0 = least significant) of the flash cell at `address` reads `value` from now on. Raises
    // std::runtime_error where there is no flash.
    void StickBit(uint32_t address, unsigned bit, bool value) { m_cells.StickBit(address, bit, value); }
    // Erase and programming of the sector that starts at `sectorStart` fail.
    void FailSector(uint32_t sectorStart) { m_failingSectors.insert(sectorStart); }
    // No faults from now on; cells keep the values their stuck bits gave them until they are changed.
    void Clear();

    bool SectorFails(uint32_t sectorStart) const { return m_failingSectors.count(sectorStart) != 0; }
    // Whether any cell has a stuck bit: only such a bit keeps a cell from taking what is written to it.
    bool AnyStuckBit() const { return m_cells.HasStuckBits(); }

  private:
    FlashMemory& m_cells;
    std::set<uint32_t> m_failingSectors;
};

}  // namespace sim
