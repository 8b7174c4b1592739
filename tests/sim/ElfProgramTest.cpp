// The algorithm loader on programs it must refuse: segments outside the file or the address space, memory
// sizes no RAM holds; and the zero-filled rest of a segment as the target sees it.
#include "sim/ElfProgram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "TempDirectory.h"

namespace sim_test {
namespace {

// The cases fill this by position, so the order of the fields matters: {0x54, 0x08000100, 8,
// 0x2008} means 8 bytes at file offset 0x54 that take up 0x2008 bytes in memory.
struct Header {
    uint32_t offset;
    uint32_t address;
    uint32_t fileSize;
    uint32_t memorySize;
};

// Overwrites `size` bytes in place and does not grow the vector, so at + size must lie within it.
// The value 40 in two bytes becomes 00 28 in big-endian order and 28 00 in little-endian order.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size, bool bigEndian) {
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (bigEndian ? 8 * (size - 1 - i) : 8 * i));
    }
}

// An ARM executable of one loadable segment: ELF header, program header, then `payload` at offset 0x54.
std::vector<uint8_t> Program(const Header& header, bool bigEndian, const std::vector<uint8_t>& payload = {}) {
    // 0x54 is the ELF header of 0x34 bytes plus one program header of 0x20. Fields not set below
    // stay zero.
    std::vector<uint8_t> bytes(0x54, 0);
    // These are single bytes and read the same in either order; the sixth, 2 or 1, tells the
    // parser how to read the fields after them.
    const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1 /* 32-bit */, static_cast<uint8_t>(bigEndian ? 2 : 1), 1};
    std::memcpy(bytes.data(), ident, sizeof ident);
    const auto put = [&](size_t at, uint32_t value, int size) { Put(bytes, at, value, size, bigEndian); };
    put(0x10, 2, 2);           // e_type: executable
    put(0x12, 40, 2);          // e_machine: ARM
    put(0x14, 1, 4);           // e_version
    put(0x18, 0x08000000, 4);  // e_entry
    put(0x1C, 0x34, 4);        // e_phoff
    put(0x28, 0x34, 2);        // e_ehsize
    put(0x2A, 0x20, 2);        // e_phentsize
    put(0x2C, 1, 2);           // e_phnum
    put(0x34, 1, 4);           // p_type: PT_LOAD
    // Offset and sizes are written as given, without a look at the payload, so that a test can
    // describe a segment its file does not hold.
    put(0x38, header.offset, 4);
    put(0x3C, header.address, 4);  // p_vaddr
    put(0x40, header.address, 4);  // p_paddr
    put(0x44, header.fileSize, 4);
    put(0x48, header.memorySize, 4);
    put(0x4C, 7, 4);  // p_flags: RWX
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// An accepted image gives an empty string, a refused one the text of the exception.
std::string ParseError(const std::vector<uint8_t>& image) {
    try {
        sim::ParseElfProgram(image.data(), image.size());
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(ElfProgramTest, RefusesSegmentsOutsideTheFileOrTheAddressSpace) {
    // With 8 bytes of payload the image is 0x5C bytes long. Offset 0xFFFFFFF0 plus size 0x20 wraps
    // to 0x10 in 32 bits, which would look like a place inside the file. Offset 0x1000 is refused
    // although no bytes are to be read there. A segment at 0xFFFFF000 with 0x2000 bytes would end
    // at 0x100001000.
    const struct {
        const char* what;
        Header header;
        const char* message;
    } cases[] = {
        {"past the end of the file", {0x54, 0x08000000, 0x1000, 0x1000}, "a segment lies outside the file"},
        {"offset and size wrap", {0xFFFFFFF0, 0x08000000, 0x20, 0x20}, "a segment lies outside the file"},
        {"offset beyond the file", {0x1000, 0x08000000, 0, 0x10}, "a segment lies outside the file"},
        {"more in the file than in memory",
         {0x54, 0x08000000, 8, 4},
         "a segment has more bytes in the file than in memory"},
        {"past 4 GiB", {0x54, 0xFFFFF000, 8, 0x2000}, "a segment runs past the 32-bit address space"},
    };
    for (const bool bigEndian : {false, true}) {
        for (const auto& c : cases) {
            EXPECT_EQ(ParseError(Program(c.header, bigEndian, std::vector<uint8_t>(8, 0x11))), c.message)
                << c.what;
        }
    }
    EXPECT_EQ(ParseError({0x7F, 'E', 'L', 'F'}), "not an ELF file");
    std::vector<uint8_t> other = Program({0x54, 0x08000000, 0, 0}, false);
    // The image is little-endian, so the low byte of e_machine comes first, at 0x12.
    other[0x12] = 62;  // x86-64
    EXPECT_EQ(ParseError(other), "not a 32-bit ARM program");
}

TEST(ElfProgramTest, AHugeMemorySizeCostsNothing) {
    // 88 bytes that once made the loader allocate 4 GiB.
    const std::vector<uint8_t> image = Program({0x54, 0x10, 4, 0xFFFFFFF0}, false, {1, 2, 3, 4});
    ASSERT_EQ(image.size(), 88u);
    // The segment ends at 0x10 + 0xFFFFFFF0 = 0x100000000, exactly the end of the address space,
    // and is accepted. The parser keeps the memory size as a number and stores just the four bytes
    // from the file, leaving the zero-filled rest to whoever loads the program.
    const sim::ElfProgram program = sim::ParseElfProgram(image.data(), image.size());
    ASSERT_EQ(program.vSegments.size(), 1u);
    EXPECT_EQ(program.vSegments[0].uiMemorySize, 0xFFFFFFF0u);
    EXPECT_EQ(program.vSegments[0].vBytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(program.uiEntry, 0x08000000u);
}

class ElfLoadTest : public SimFixture {
  protected:
    // Loads `image` through the host as directory/library/file; returns the host's answer.
    std::string LoadImage(const std::vector<uint8_t>& image) {
        directory.WriteFile("library/test.alg", std::string(image.begin(), image.end()));
        const char* error = host.LoadProgram("test.alg", "library", directory.Path().c_str());
        return error != nullptr ? error : "";
    }

    test_support::TempDirectory directory;
};

TEST_P(ElfLoadTest, ZeroFillsTheRestOfASegmentInRam) {
    WriteBytes(0x08000100, std::vector<uint8_t>(0x3000, 0xAA));
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    // 0x2008 bytes in memory less 8 from the file leave 0x2000 to clear, from 0x08000108 up to
    // 0x08002108.
    ASSERT_EQ(LoadImage(Program({0x54, 0x08000100, 8, 0x2008}, device.BigEndian(), data)), "");
    EXPECT_EQ(ReadBytes(0x08000100, 8), data);
    EXPECT_EQ(ReadBytes(0x08000108, 0x2000), std::vector<uint8_t>(0x2000, 0));
    EXPECT_EQ(ReadBytes(0x08002108, 4), std::vector<uint8_t>(4, 0xAA));
    uint64_t pc = 0;
    ASSERT_EQ(host.ReadRegister(sim::kProgramCounterId, &pc), nullptr);
    // This is the e_entry that Program writes.
    EXPECT_EQ(pc, 0x08000000u);
}

TEST_P(ElfLoadTest, RefusesSegmentsNoRamHoldsAndChangesNothing) {
    ASSERT_EQ(Load("erasew.alg"), "");
    WriteBytes(0x08000100, std::vector<uint8_t>(8, 0xAA));
    const std::string library = sim::BuiltTreeDirectory() + "libraries/" + GetParam().library + "/erasew.alg";
    const struct {
        Header header;
        const char* place;
    } cases[] = {
        {{0x54, 0x08000100, 8, 0xF0000000}, "0x08000100 (0xF0000000 bytes)"},
        {{0x54, 0x0803FFFC, 8, 8}, "0x0803FFFC (0x8 bytes)"},  // across the end of RAM
        {{0x54, 0x00001000, 8, 8}, "0x00001000 (0x8 bytes)"},  // flash
    };
    // The first case starts in RAM and is far too long, the second crosses its end, and the third
    // starts in flash. The bytes at 0x08000100 are checked after each one, since the first case
    // would have written there.
    for (const auto& c : cases) {
        const std::string error =
            LoadImage(Program(c.header, device.BigEndian(), std::vector<uint8_t>(8, 0x55)));
        EXPECT_EQ(error, "cannot load " + directory.Path() + "library/test.alg: its segment at " + c.place +
                             " lies outside the target's RAM");
        EXPECT_EQ(ReadBytes(0x08000100, 8), std::vector<uint8_t>(8, 0xAA));
        EXPECT_EQ(host.LoadedProgram(), library) << "the program loaded before stays";
        uint64_t value = 0;
        // A null answer means that the symbol of the earlier program is still found.
        EXPECT_EQ(host.GetSymbolValue("_pstatus", &value), nullptr) << "and so do its symbols";
    }
    EXPECT_EQ(ReadBytes(0x0803FFFC, 4), std::vector<uint8_t>(4, 0));
    // Flash still reads as erased.
    EXPECT_EQ(ReadBytes(0x00001000, 8), std::vector<uint8_t>(8, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Cores, ElfLoadTest, ::testing::ValuesIn(kCoreCases), CaseName);

}  // namespace
}  // namespace sim_test
