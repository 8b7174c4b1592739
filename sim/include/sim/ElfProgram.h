// A target program read from an ELF file: its loadable segments, entry point and symbol table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct ElfSegment {
    uint32_t uiAddress = 0;
    std::vector<uint8_t> vBytes;  // the file bytes, then zeros up to the segment's size in memory
};

struct ElfProgram {
    bool bBigEndian = false;  // data byte order of the file
    uint32_t uiEntry = 0;     // without the Thumb bit
    std::vector<ElfSegment> vSegments;
    // Named symbols; function addresses without the Thumb bit, absolute symbols (ApiVersion) as their value.
    std::map<std::string, uint64_t> symbols;
};

// Reads an ARM ELF executable with libelf; raises std::runtime_error naming the file and the fault.
ElfProgram LoadElfProgram(const std::string& path);

}  // namespace sim
