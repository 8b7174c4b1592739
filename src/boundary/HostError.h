#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/TextFormat.h"

// Raises a host's error text (non-null) as std::runtime_error carrying the text unchanged.
inline void ThrowIfHostError(const char* text) {
    if (text != nullptr) {
        throw std::runtime_error(text);
    }
}

// The 32-bit rule: symbol and register values from the host must fit 32 bits.
inline uint32_t CheckedAddress(uint64_t value) {
    if (value > 0xFFFFFFFFull) {
        throw std::runtime_error("Tolvaric flash support only supports 32 bit addresses");
    }
    return static_cast<uint32_t>(value);
}

// An area of target memory that a symbol locates (a parameter or result block, a stack, the buffer behind it)
// must end within the 32-bit address space: its words would otherwise wrap round to low addresses, where
// flash or other data lie. `area` names the area and its symbol in the message.
inline void CheckAreaFits(const std::string& area, uint64_t address, uint64_t length) {
    constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;
    if (address + length > kAddressSpaceEnd) {
        throw std::runtime_error(FormatText(
            "%s (0x%llX bytes from 0x%08llX) would run past the end of the 32-bit address space",
            area.c_str(), static_cast<unsigned long long>(length), static_cast<unsigned long long>(address)));
    }
}
