#pragma once

#include <cstdint>

// One sector that profiling knows, with what the host's per-sector property says of it.
struct SectorSelection {
    uint32_t bank = 0;
    uint32_t sector = 0;
    bool selected = false;  // the property exists and is exactly "1"
    bool present = false;   // the property exists
};
