// The algorithm loader's ELF reader: it returns a program or raises std::runtime_error with a text, nothing
// else. A program it returns has its program headers in the file, and every segment is file bytes of the
// input, lies within the 32-bit address space with its whole memory size, and has no more file bytes than
// memory. A memory size is never allocated: a file of a few bytes that claims gigabytes must not make the
// reader take them (libFuzzer's malloc and RSS limits report that).
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "hostkit/ElfProgram.h"

namespace {

constexpr uint64_t kAddressLimit = uint64_t{1} << 32;
constexpr size_t kProgramHeaderBytes = 32;   // of a 32-bit file, whatever e_phentsize says
constexpr uint16_t kExtendedCount = 0xFFFF;  // PN_XNUM: the count is in the first section header

// The field of `width` bytes at `offset` of the header of a file the reader took, in the byte order that its
// sixth byte (EI_DATA) gives.
uint32_t HeaderField(const uint8_t* data, size_t offset, size_t width) {
    const bool bigEndian = data[5] == 2;
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value |= uint32_t{data[offset + i]} << (8 * (bigEndian ? width - 1 - i : i));
    }
    return value;
}

// The program headers that e_phoff and e_phnum place lie in the file. An e_phoff of 0 says that the file has
// no program header table, whatever e_phnum says.
void CheckProgramHeaderTable(const uint8_t* data, size_t size) {
    const uint32_t offset = HeaderField(data, 28, 4);
    const uint32_t count = HeaderField(data, 44, 2);
    const bool inFile = uint64_t{offset} + uint64_t{count} * kProgramHeaderBytes <= size;
    FUZZ_CHECK(offset == 0 || count == 0 || count == kExtendedCount || inFile,
               "a program taken whose program headers lie outside the file");
}

bool InInput(const std::vector<uint8_t>& bytes, const uint8_t* data, size_t size) {
    const uint8_t* end = data + size;
    return bytes.empty() ||
           std::search(data, end, std::boyer_moore_horspool_searcher(bytes.begin(), bytes.end())) != end;
}

void CheckSegment(const hostkit::ElfSegment& segment, const uint8_t* data, size_t size) {
    FUZZ_CHECK(segment.vBytes.size() <= size, "a segment has more file bytes than the file");
    FUZZ_CHECK(segment.vBytes.size() <= segment.uiMemorySize, "a segment has more file bytes than memory");
    FUZZ_CHECK(uint64_t{segment.uiAddress} + segment.uiMemorySize <= kAddressLimit, "a segment past 4 GB");
    FUZZ_CHECK(InInput(segment.vBytes, data, size), "a segment's bytes are not in the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hostkit::ElfProgram program;
    try {
        program = hostkit::ParseElfProgram(data, size);
    } catch (const std::runtime_error& error) {
        FUZZ_CHECK(error.what()[0] != '\0', "an error without a text");
        return 0;
    }
    CheckProgramHeaderTable(data, size);
    FUZZ_CHECK(program.uiEntry % 2 == 0, "the entry point keeps the Thumb bit");
    for (const hostkit::ElfSegment& segment : program.vSegments) {
        CheckSegment(segment, data, size);
    }
    return 0;
}
