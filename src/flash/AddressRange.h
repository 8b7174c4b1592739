#pragma once

#include <cstdint>

// One user address range; both ends inclusive.
struct AddressRange {
    uint32_t uiLow = 0;
    uint32_t uiHigh = 0;
};
