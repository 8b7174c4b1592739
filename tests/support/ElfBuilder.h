// ELF files made field by field for the tests of the ELF reader and of what loads through it: one loadable
// segment whose header says what the test wants, however wrong, and the bytes behind the headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct ElfLayout {
    bool b64Bit = false;
    bool bBigEndian = false;
    uint16_t usMachine = 40;  // ARM
    uint64_t ullEntry = 0x08000000;
    uint16_t usType = 2;  // ET_EXEC
};

struct ElfSegmentHeader {
    uint64_t ullOffset = 0;  // of the segment's file bytes
    uint64_t ullPhysical = 0;
    uint64_t ullVirtual = 0;
    uint64_t ullFileSize = 0;
    uint64_t ullMemorySize = 0;
};

// A segment loaded where it runs (physical address = virtual), as the tests' tables give it.
struct LoadedSegment {
    uint32_t offset;
    uint32_t address;
    uint32_t fileSize;
    uint32_t memorySize;
};

// Where the bytes behind the file header and the one program header start.
uint64_t ElfPayloadOffset(const ElfLayout& layout);
// An executable with one PT_LOAD segment described by `segment`, and `payload` behind the headers.
std::vector<uint8_t> ElfWithSegment(const ElfLayout& layout, const ElfSegmentHeader& segment,
                                    const std::vector<uint8_t>& payload);
// A 32-bit ARM program in the byte order given with that one segment.
std::vector<uint8_t> ElfProgramWith(const LoadedSegment& segment, bool bigEndian,
                                    const std::vector<uint8_t>& payload = {});

}  // namespace test_support
