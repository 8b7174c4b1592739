// A target program read from an ELF file: its loadable segments, entry point and symbol table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct ElfSegment {
    uint32_t uiAddress = 0;
    std::vector<uint8_t> vBytes;  // the file bytes
    uint32_t uiMemorySize = 0;    // at least vBytes.size(); the rest of the segment is zeros
};

struct ElfProgram {
    bool bBigEndian = false;  // data byte order of the file
    uint32_t uiEntry = 0;     // without the Thumb bit
    std::vector<ElfSegment> vSegments;
    // Named symbols; function addresses without the Thumb bit, absolute symbols (ApiVersion) as their value.
    std::map<std::string, uint64_t> symbols;
};

// Reads an ARM ELF executable from the `size` bytes at `image` with libelf. Refuses segments that lie outside
// the file or run past the 32-bit address space; nothing is allocated by a segment's memory size. Raises
// std::runtime_error naming the fault.
ElfProgram ParseElfProgram(const void* image, size_t size);
// ParseElfProgram of the file at `path`; raises std::runtime_error naming the file and the fault.
ElfProgram LoadElfProgram(const std::string& path);

}  // namespace sim
