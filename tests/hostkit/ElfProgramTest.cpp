// The one ELF reader on programs it must refuse: program headers or segments outside the file, segments
// outside the address space, files that are no 32-bit ARM program; and a huge memory size that costs nothing
// to read.
#include "hostkit/ElfProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElfBuilder.h"

namespace {

using Header = test_support::LoadedSegment;
using test_support::ElfProgramWith;

std::string ParseError(const std::vector<uint8_t>& image) {
    try {
        hostkit::ParseElfProgram(image.data(), image.size());
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(ElfProgramTest, RefusesSegmentsOutsideTheFileOrTheAddressSpace) {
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
        {"past 4 GiB", {0x54, 0xFFFFFFFC, 8, 8}, "a segment runs past the 32-bit address space"},
    };
    for (const bool bigEndian : {false, true}) {
        for (const auto& c : cases) {
            EXPECT_EQ(ParseError(ElfProgramWith(c.header, bigEndian, std::vector<uint8_t>(8, 0x11))),
                      c.message)
                << c.what;
        }
    }
    // A program is not half read: e_phnum 2 places a second program header past the end of the file, and a
    // file cut inside its only program header holds none whole.
    std::vector<uint8_t> twoHeaders =
        ElfProgramWith({0x54, 0x08000000, 8, 8}, false, std::vector<uint8_t>(8, 0x11));
    twoHeaders[44] = 2;
    std::vector<uint8_t> headerCut = ElfProgramWith({0x54, 0x08000000, 0, 0}, false);
    headerCut.resize(80);
    for (const auto& image : {twoHeaders, headerCut}) {
        EXPECT_EQ(ParseError(image), "the program headers lie outside the file");
    }
    EXPECT_EQ(ParseError({0x7F, 'E', 'L', 'F'}), "not an ELF file");
    std::vector<uint8_t> other = ElfProgramWith({0x54, 0x08000000, 0, 0}, false);
    other[0x12] = 62;  // x86-64
    EXPECT_EQ(ParseError(other), "not a 32-bit ARM program");
}

TEST(ElfProgramTest, AHugeMemorySizeCostsNothing) {
    // 88 bytes that once made the loader allocate 4 GiB.
    const std::vector<uint8_t> image = ElfProgramWith({0x54, 0x10, 4, 0xFFFFFFF0}, false, {1, 2, 3, 4});
    ASSERT_EQ(image.size(), 88u);
    const hostkit::ElfProgram program = hostkit::ParseElfProgram(image.data(), image.size());
    ASSERT_EQ(program.vSegments.size(), 1u);
    EXPECT_EQ(program.vSegments[0].uiMemorySize, 0xFFFFFFF0u);
    EXPECT_EQ(program.vSegments[0].vBytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(program.uiEntry, 0x08000000u);
}

TEST(ElfProgramTest, TheIdentityTellsAnyElfFile) {
    std::vector<uint8_t> other = ElfProgramWith({0x54, 0x08000000, 0, 0}, true);
    other[0x12] = 0;
    other[0x13] = 62;  // x86-64, in the big-endian field
    const hostkit::ElfIdentity identity = hostkit::ReadElfIdentity(other.data(), other.size());
    EXPECT_EQ(identity.uiMachine, 62u);
    EXPECT_TRUE(identity.bBigEndian);
    EXPECT_FALSE(identity.b64Bit);
    EXPECT_FALSE(identity.IsArm32());
}

}  // namespace
