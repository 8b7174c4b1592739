// What a simulated chip is made of, as its chip file (TOML) describes it: core and byte order, the memory
// map, the flash areas with their sectors and correction bytes, and the words that hold fixed values at reset
// (identification, memory-map word, part and diagnostic registers, the device information texts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class CoreType { kCortexR4, kCortexM3 };

// Memory is mapped in pages: RAM, register pages, flash cells and the controller never share one.
constexpr uint32_t kPageSize = 0x1000;
// The flash controller's registers fill the page at its address.
constexpr uint32_t kFlashControllerSize = 0x1000;

// Plain read/write memory: RAM, or a page of device registers.
struct MemoryRegion {
    uint32_t uiStart = 0;
    uint32_t uiLength = 0;
};

struct FlashSectorLayout {
    uint32_t uiNumber = 0;
    uint32_t uiStart = 0;
    uint32_t uiLength = 0;
};

// A bank's main array or an OTP area. Every 8 data bytes at uiStart + 8 * i have their correction byte at
// uiCorrectionStart + i. OTP areas have no sectors: they cannot be erased.
struct FlashAreaLayout {
    uint32_t uiBank = 0;
    uint32_t uiStart = 0;
    uint32_t uiLength = 0;
    uint32_t uiCorrectionStart = 0;
    bool bOtp = false;
    std::vector<FlashSectorLayout> vSectors;
};

// A value that the chip holds at an address after reset; width 1, 2 or 4 bytes.
struct FixedWord {
    uint32_t uiAddress = 0;
    uint32_t uiValue = 0;
    uint32_t uiWidth = 4;
};

// A zero-terminated text that the chip holds at an address.
struct FixedText {
    uint32_t uiAddress = 0;
    std::string sText;
};

struct ChipDescription {
    std::string sName;
    std::string sDescription;
    CoreType core = CoreType::kCortexR4;
    bool bBigEndian = false;
    uint32_t uiFlashController = 0;
    std::vector<MemoryRegion> vRam;
    std::vector<MemoryRegion> vRegisters;
    std::vector<FlashAreaLayout> vFlash;
    std::vector<FixedWord> vWords;
    std::vector<FixedText> vTexts;
};

// Reads a chip file from its text; `source` names it (a path) in error texts. Refuses areas of length 0,
// areas past the 32-bit address space, flash lengths that are no whole number of 8-byte units, overlapping
// areas (and areas of different kinds in one page), a flash controller off a page boundary, and fixed words
// and texts outside RAM and register pages. Raises std::runtime_error "chip file <source>, line <n>:
// <fault>".
ChipDescription ParseChipDescription(const std::string& text, const std::string& source);
// ParseChipDescription of the file at `path`.
ChipDescription LoadChipDescription(const std::string& path);

// The directory of the shipped chip files (ending in a separator), and the chip used when none is chosen.
std::string ShippedChipsDirectory();
std::string DefaultChipName();
// LoadChipDescription of the shipped chip file `name`.toml.
ChipDescription LoadShippedChip(const std::string& name);

}  // namespace sim
