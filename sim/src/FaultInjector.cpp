#include "sim/FaultInjector.h"

namespace sim {

void FaultInjector::StickBit(uint32_t address, unsigned bit, bool value) {
    StuckBits& stuck = m_stuckBits[address];
    const auto mask = static_cast<uint8_t>(1u << (bit % 8));
    stuck.mask |= mask;
    stuck.value = static_cast<uint8_t>(value ? stuck.value | mask : stuck.value & ~mask);
}

void FaultInjector::FailSector(uint32_t sectorStart) {
    m_failingSectors.insert(sectorStart);
}

void FaultInjector::Clear() {
    m_stuckBits.clear();
    m_failingSectors.clear();
}

void FaultInjector::ApplyStuckBits(uint32_t address, uint8_t* bytes, size_t size) const {
    for (auto stuck = m_stuckBits.lower_bound(address);
         stuck != m_stuckBits.end() && stuck->first - uint64_t{address} < size; ++stuck) {
        uint8_t& byte = bytes[stuck->first - address];
        byte = static_cast<uint8_t>((byte & ~stuck->second.mask) | stuck->second.value);
    }
}

}  // namespace sim
