// The project's one ELF reader: a target program's identification, loadable segments, entry point and
// symbol table, for the algorithm programs a debugger host loads and for the firmware images tolflash writes;
// and the build id of a file, which names the plug-in's build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hostkit {

struct ElfSegment {
    uint32_t uiAddress = 0;
    std::vector<uint8_t> vBytes;  // the file bytes
    uint32_t uiMemorySize = 0;    // at least vBytes.size(); the rest of the segment is zeros. A segment that
                                  // would run past 4 GiB in memory is cut at its end.
};

// What an ELF file says it holds, read before anything else of it.
struct ElfIdentity {
    bool b64Bit = false;
    bool bBigEndian = false;   // data byte order (ELFDATA2MSB: big-endian, BE8 included)
    unsigned uiMachine = 0;    // e_machine
    bool bObjectFile = false;  // ET_REL: sections for a linker, no program to load
    bool IsArm32() const;
};

struct ElfProgram {
    bool bBigEndian = false;   // data byte order of the file
    uint32_t uiEntry = 0;      // without the Thumb bit
    bool bThumbEntry = false;  // the entry point is Thumb code
    std::vector<ElfSegment> vSegments;
    // Named symbols; function addresses without the Thumb bit, absolute symbols (ApiVersion) as their value.
    std::map<std::string, uint64_t> symbols;
};

// The identification of the ELF file in the `size` bytes at `image`; raises std::runtime_error "not an ELF
// file" for anything else.
ElfIdentity ReadElfIdentity(const void* image, size_t size);
// Reads an ARM ELF executable from the `size` bytes at `image` with libelf. Refuses program headers or
// segments that lie outside the file and segments that run past the 32-bit address space; nothing is
// allocated by a segment's memory size. Raises std::runtime_error naming the fault.
ElfProgram ParseElfProgram(const void* image, size_t size);
// The GNU build id of any ELF file (a shared library of the host's machine too), in hex; "" when the file is
// no ELF file or has no build id note.
std::string ReadElfBuildId(const void* image, size_t size);

}  // namespace hostkit
