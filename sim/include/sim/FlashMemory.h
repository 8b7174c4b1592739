// The flash cells of a chip, held by the simulator and mapped read-only into the CPU: programs read them like
// memory, but only the flash controller (and the device's own test tools) change them. Writing the cells here
// costs no change of the CPU's memory map. Bits can be stuck at a value: such a bit reads that value from the
// moment it is stuck, whatever is written to its cell afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/ChipDescription.h"
#include "sim/Cpu.h"
#include "sim/TargetMemory.h"

namespace sim {

class FlashMemory : public TargetMemory {
  public:
    // Erased cells (0xFF) covering `cells`, in whole pages.
    explicit FlashMemory(const std::vector<MemoryRegion>& cells);
    FlashMemory(const FlashMemory&) = delete;
    FlashMemory& operator=(const FlashMemory&) = delete;

    // Maps every block into `cpu`, readable and executable.
    void MapInto(Cpu& cpu);

    void Read(uint32_t address, void* buffer, size_t size) const override;
    // Writes the bytes; stuck bits keep their value.
    void Write(uint32_t address, const void* buffer, size_t size) override;

    // Bit `bit` (0 = least significant) of the cell at `address` reads `value` from now on. Raises
    // std::runtime_error where there is no flash.
    void StickBit(uint32_t address, unsigned bit, bool value);
    // Frees every stuck bit; the cells keep the values they read.
    void ClearStuckBits() { m_stuckBits.clear(); }
    bool HasStuckBits() const { return !m_stuckBits.empty(); }

  private:
    struct Block {
        uint32_t uiStart;
        std::vector<uint8_t> vBytes;

        bool Holds(uint32_t address, size_t size) const;
    };
    struct StuckBits {
        uint8_t mask = 0;
        uint8_t value = 0;
    };
    // Index of the block that holds [address, address + size); raises when none does.
    size_t BlockHolding(uint32_t address, size_t size) const;
    // Forces the stuck bits onto the cells [address, address + size) of `block`.
    void ApplyStuckBits(Block& block, uint32_t address, size_t size);

    std::vector<Block> m_vBlocks;               // in address order
    mutable size_t m_uiLastBlock = 0;           // of the last access
    std::map<uint32_t, StuckBits> m_stuckBits;  // by cell address
};

}  // namespace sim
