// Faults of the flash cells for tests: bits stuck at a value (whatever is programmed or erased) and sectors
// whose erase and programming fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

namespace sim {

class FaultInjector {
  public:
    // Bit `bit` (0 = least significant) of the byte at `address` always reads `value`.
    void StickBit(uint32_t address, unsigned bit, bool value);
    // Erase and programming of the sector that starts at `sectorStart` fail.
    void FailSector(uint32_t sectorStart);
    void Clear();

    // Forces the stuck bits onto `size` bytes that lie at `address`.
    void ApplyStuckBits(uint32_t address, uint8_t* bytes, size_t size) const;
    bool SectorFails(uint32_t sectorStart) const { return m_failingSectors.count(sectorStart) != 0; }

  private:
    struct StuckBits {
        uint8_t mask = 0;
        uint8_t value = 0;
    };
    std::map<uint32_t, StuckBits> m_stuckBits;  // by byte address
    std::set<uint32_t> m_failingSectors;
};

}  // namespace sim
