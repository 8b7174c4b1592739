// The flash cells of a chip, held by the simulator and mapped read-only into the CPU: programs read them like
// memory, but only the flash controller (and the device's own test tools) change them. Writing the cells here
// costs no change of the CPU's memory map.
#pragma once

#include <cstdint>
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
    void Write(uint32_t address, const void* buffer, size_t size) override;

  private:
    struct Block {
        uint32_t uiStart;
        std::vector<uint8_t> vBytes;
    };
    // Index of the block that holds [address, address + size); raises when none does.
    size_t BlockHolding(uint32_t address, size_t size) const;

    std::vector<Block> m_vBlocks;
};

}  // namespace sim
