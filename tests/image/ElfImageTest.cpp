// The ELF reader takes 32-bit ARM files only, and keeps the data byte order each declares for the command to
// compare with the chip's.
#include <gtest/gtest.h>

#include "ImageFixture.h"
#include "PatternImage.h"
#include "TempDirectory.h"

namespace {

using image_test::ElfFile;
using image_test::ElfLayout;
using image_test::RequestFor;

// Joined straight to file names below, so the macro's value has to end in a path separator.
const std::string kExamples = TOLVARIC_EXAMPLE_IMAGES;

TEST(ElfImageTest, ArmFilesGiveTheirSegmentAndTheByteOrderTheyDeclare) {
    test_support::TempDirectory directory;
    directory.WriteFile("little.elf", ElfFile({false, false, 40}, 0x1000, "\x01\x02\x03"));
    // The two bytes fill 0xFFFFFFFE and 0xFFFFFFFF, so this segment ends exactly at 2^32: the last
    // place a segment of this size fits in the 32-bit address space.
    directory.WriteFile("big.elf", ElfFile({false, true, 40}, 0xFFFFFFFE, "\x04\x05"));
    struct Case {
        std::string path;
        bool bigEndian;
        image::ImageBlock block;
    };
    // The example is linked for BE8: its code is little-endian, but it declares big-endian data.
    const Case cases[] = {
        {directory.Path() + "little.elf", false, {0x1000, {1, 2, 3}}},
        {directory.Path() + "big.elf", true, {0xFFFFFFFE, {4, 5}}},
        {kExamples + "blinky.elf",
         true,
         {0, image_test::BytesOf(test_support::ReadWholeFile(kExamples + "blinky.bin"))}},
    };
    for (const Case& c : cases) {
        const image::Image image = image::LoadImage(RequestFor(c.path));
        EXPECT_EQ(image.DeclaredBigEndian(), std::optional<bool>(c.bigEndian)) << c.path;
        // The expected list holds one block. For the example that ties the ELF file to its raw
        // binary: the same bytes, starting at address 0.
        image_test::ExpectBlocks(image, {c.block}, c.path);
    }
    // A hex file has no field for a byte order, so the answer is empty rather than false, which
    // would mean declared little-endian.
    EXPECT_EQ(image::LoadImage(RequestFor(kExamples + "blinky.hex")).DeclaredBigEndian(), std::nullopt);
}

TEST(ElfImageTest, AFileForAnotherMachineOfAnotherClassOrAnObjectFileIsRefusedByWhatItHolds) {
    test_support::TempDirectory directory;
    struct Case {
        const char* file;
        ElfLayout layout;
        std::string expected;
    };
    // A layout starts with 64-bit, big-endian and machine; the object file's last value, 1, is
    // ET_REL. Class and machine must both fit: machine 40 is refused as 64-bit, and a 32-bit file
    // as machine 3. 4711 is 0x1267, which read in the wrong byte order would be reported as 26386.
    const Case cases[] = {
        {"x86-64.elf",
         {true, false, 62},
         "a 64-bit ELF file for x86-64 (machine 62), not a 32-bit ARM image"},
        {"x86.elf", {false, false, 3}, "a 32-bit ELF file for x86 (machine 3), not a 32-bit ARM image"},
        {"arm64bit.elf", {true, true, 40}, "a 64-bit ELF file for ARM (machine 40), not a 32-bit ARM image"},
        {"odd.elf", {false, true, 4711}, "a 32-bit ELF file for machine 4711, not a 32-bit ARM image"},
        {"object.elf",
         {false, true, 40, 0x08000000, 1},
         "an ELF object file (ET_REL), not a linked program: it has nothing to load at an address (link it, "
         "or give its bytes as a raw binary with --base)"},
    };
    for (const Case& c : cases) {
        // Address and bytes are the same for each row, so only the layout can change the message.
        directory.WriteFile(c.file, ElfFile(c.layout, 0x1000, "\x01\x02\x03\x04"));
        const image_test::Refusal refusal = image_test::RefusalOf(RequestFor(directory.Path() + c.file));
        EXPECT_EQ(refusal.kind, image::ImageError::Kind::kUnusableInput) << c.file;
        EXPECT_EQ(refusal.sMessage, directory.Path() + c.file + ": " + c.expected);
    }
}

}  // namespace
