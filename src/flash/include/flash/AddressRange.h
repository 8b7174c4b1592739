#pragma once

#include <algorithm>
#include <cstdint>

// One user address range; both ends inclusive.
struct AddressRange {
    uint32_t uiLow = 0;
    uint32_t uiHigh = 0;
};

// The last address of an area of `length` bytes at `start`. An area that would run past the end of the 32-bit
// address space ends at 0xFFFFFFFF instead of wrapping round to low addresses it does not describe, and an
// area's last address is never below its first.
inline uint32_t LastAddressOf(uint32_t start, uint32_t length) {
    const uint64_t last = uint64_t{start} + std::max<uint32_t>(length, 1) - 1;
    return static_cast<uint32_t>(std::min<uint64_t>(last, 0xFFFFFFFF));
}
