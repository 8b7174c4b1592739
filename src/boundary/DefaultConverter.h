#pragma once

#include <cstdint>
#include <stdexcept>

namespace Detail {

template <typename DeviceAddress>
struct DefaultConverter;

// Host addresses are 64-bit; the device works with 32-bit addresses.
template <>
struct DefaultConverter<unsigned int> {
    static unsigned int Convert(uint64_t address) {
        if (address > 0xFFFFFFFFull) {
            throw std::runtime_error("Address value is too big");
        }
        return static_cast<unsigned int>(address);
    }
};

}  // namespace Detail
