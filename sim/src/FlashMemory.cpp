#include "sim/FlashMemory.h"

#include <cstring>
#include <stdexcept>

#include "common/TextFormat.h"

namespace sim {

FlashMemory::FlashMemory(const std::vector<MemoryRegion>& cells) {
    for (const MemoryRegion& run : Cpu::PageRuns(cells)) {
        m_vBlocks.push_back({run.uiStart, std::vector<uint8_t>(run.uiLength, 0xFF)});
    }
}

void FlashMemory::MapInto(Cpu& cpu) {
    for (Block& block : m_vBlocks) {
        cpu.MapHostMemory(block.uiStart, static_cast<uint32_t>(block.vBytes.size()),
                          kAccessRead | kAccessExecute, block.vBytes.data());
    }
}

size_t FlashMemory::BlockHolding(uint32_t address, size_t size) const {
    for (size_t i = 0; i < m_vBlocks.size(); ++i) {
        const Block& block = m_vBlocks[i];
        if (address >= block.uiStart &&
            uint64_t{address} + size <= uint64_t{block.uiStart} + block.vBytes.size()) {
            return i;
        }
    }
    throw std::runtime_error(FormatText("no flash at 0x%08X (%zu bytes)", address, size));
}

void FlashMemory::Read(uint32_t address, void* buffer, size_t size) const {
    const Block& block = m_vBlocks[BlockHolding(address, size)];
    std::memcpy(buffer, block.vBytes.data() + (address - block.uiStart), size);
}

void FlashMemory::Write(uint32_t address, const void* buffer, size_t size) {
    Block& block = m_vBlocks[BlockHolding(address, size)];
    std::memcpy(block.vBytes.data() + (address - block.uiStart), buffer, size);
    ApplyStuckBits(block, address, size);
}

void FlashMemory::StickBit(uint32_t address, unsigned bit, bool value) {
    Block& block = m_vBlocks[BlockHolding(address, 1)];
    StuckBits& stuck = m_stuckBits[address];
    const auto mask = static_cast<uint8_t>(1u << (bit % 8));
    stuck.mask |= mask;
    stuck.value = static_cast<uint8_t>(value ? stuck.value | mask : stuck.value & ~mask);
    ApplyStuckBits(block, address, 1);
}

void FlashMemory::ApplyStuckBits(Block& block, uint32_t address, size_t size) {
    for (auto stuck = m_stuckBits.lower_bound(address);
         stuck != m_stuckBits.end() && stuck->first - uint64_t{address} < size; ++stuck) {
        uint8_t& cell = block.vBytes[stuck->first - block.uiStart];
        cell = static_cast<uint8_t>((cell & ~stuck->second.mask) | stuck->second.value);
    }
}

}  // namespace sim
