// Address tests over the device description's ranges and areas, shared by every operation that maps
// addresses onto flash.
#pragma once

#include <cstdint>

#include "config/ConfigRecords.h"

// `first` to `last`, both inclusive.
inline bool InRange(uint32_t address, uint32_t first, uint32_t last) {
    return first <= address && address <= last;
}

// `length` bytes from `start`; an empty area holds nothing, and an area never wraps round to low addresses.
inline bool InArea(uint32_t address, uint32_t start, uint32_t length) {
    return address >= start && address - start < length;
}

// A present range's main or correction range holds the address.
inline bool InFlashRange(const FlashRange& range, uint32_t address) {
    return range.bPresent && (InRange(address, range.uiStartAddress, range.uiEndAddress) ||
                              InRange(address, range.uiCorrectionStartAddress, range.uiCorrectionEndAddress));
}
