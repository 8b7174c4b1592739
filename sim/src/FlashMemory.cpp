/*
 * Keeps the bytes of the simulated flash in host memory, one block per page run, and hands the CPU
 * a pointer to each block with read and execute access but no write access. Read, Write and
 * StickBit find their block through BlockHolding, which throws when no single block holds the
 * whole access. Bits marked as stuck are forced again after each write, so stored data cannot
 * change them.
 */
#include "sim/FlashMemory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/TextFormat.h"

namespace sim {

FlashMemory::FlashMemory(const std::vector<MemoryRegion>& cells) {
    for (const MemoryRegion& run : Cpu::PageRuns(cells)) {
        m_vBlocks.push_back({run.uiStart, std::vector<uint8_t>(run.uiLength, 0xFF)});
    }
}

// The CPU gets pointers into the vectors, so after this call the blocks must keep their size and
// outlive the mapping.
void FlashMemory::MapInto(Cpu& cpu) {
    for (Block& block : m_vBlocks) {
        cpu.MapHostMemory(block.uiStart, static_cast<uint32_t>(block.vBytes.size()),
                          kAccessRead | kAccessExecute, block.vBytes.data());
    }
}

bool FlashMemory::Block::Holds(uint32_t address, size_t size) const {
    // The ends are summed in 64 bits: 2 bytes at 0xFFFFFFFF end at 0x100000001 instead of wrapping
    // to 1.
    return address >= uiStart && uint64_t{address} + size <= uint64_t{uiStart} + vBytes.size();
}

// The controller reads and writes cell after cell of one block: the block of the last access is tried first.
// The blocks are page runs in address order, so only the one that starts last at or below the address can
// hold it.
size_t FlashMemory::BlockHolding(uint32_t address, size_t size) const {
    // The index check also covers a flash without blocks, where no index is valid.
    if (m_uiLastBlock < m_vBlocks.size() && m_vBlocks[m_uiLastBlock].Holds(address, size)) {
        return m_uiLastBlock;
    }
    const auto after =
        std::upper_bound(m_vBlocks.begin(), m_vBlocks.end(), address,
                         [](uint32_t value, const Block& block) { return value < block.uiStart; });
    // The test for begin() must come first, since nothing precedes it. An access that runs past
    // the end of its block is refused too.
    if (after == m_vBlocks.begin() || !std::prev(after)->Holds(address, size)) {
        throw std::runtime_error(FormatText("no flash at 0x%08X (%zu bytes)", address, size));
    }
    m_uiLastBlock = static_cast<size_t>(std::prev(after) - m_vBlocks.begin());
    return m_uiLastBlock;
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

// Bit numbers wrap at 8, so bit 11 is bit 3 with mask 0x08. A later call for the same bit replaces
// its value. The value never has a bit outside the mask, which ApplyStuckBits needs because it ORs
// the value in.
void FlashMemory::StickBit(uint32_t address, unsigned bit, bool value) {
    Block& block = m_vBlocks[BlockHolding(address, 1)];
    StuckBits& stuck = m_stuckBits[address];
    const auto mask = static_cast<uint8_t>(1u << (bit % 8));
    stuck.mask |= mask;
    stuck.value = static_cast<uint8_t>(value ? stuck.value | mask : stuck.value & ~mask);
    ApplyStuckBits(block, address, 1);
}

void FlashMemory::ApplyStuckBits(Block& block, uint32_t address, size_t size) {
    // Walks only the stuck addresses inside the written range. A cell of 0xA5 with mask 0x03 and
    // value 0x02 becomes 0xA4 | 0x02 = 0xA6.
    for (auto stuck = m_stuckBits.lower_bound(address);
         stuck != m_stuckBits.end() && stuck->first - uint64_t{address} < size; ++stuck) {
        uint8_t& cell = block.vBytes[stuck->first - block.uiStart];
        cell = static_cast<uint8_t>((cell & ~stuck->second.mask) | stuck->second.value);
    }
}

}  // namespace sim
