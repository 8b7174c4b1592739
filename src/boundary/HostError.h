#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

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
