#pragma once

#include <cstdint>
#include <string>

// One sector that profiling knows, with what the host's per-sector property says of it.
struct SectorSelection {
    uint32_t bank = 0;
    uint32_t sector = 0;
    bool selected = false;  // the property exists and is exactly "1"
    bool present = false;   // the property exists
};

// The bank that holds the data flash (EEPROM emulation); its sectors are named differently.
constexpr uint32_t kDataFlashBank = 7;

// The sector's name in progress texts and comparison messages.
inline std::string DescribeSector(const SectorSelection& record) {
    if (record.bank == kDataFlashBank) {
        return "EEPROM bank, sector " + std::to_string(record.sector);
    }
    return "bank " + std::to_string(record.bank) + ", sector " + std::to_string(record.sector);
}
