// A board's own data in its image: the serial number's bytes in each format, the overlay over a placeholder
// and beside the image's blocks, and the digest the production log records of the image file.
#include <gtest/gtest.h>

#include "BoardData.h"
#include "SerialFormat.h"
#include "Sha256.h"
#include "image/Image.h"
#include "toolkit/ToolError.h"

namespace {

using image::Image;
using tolflash::SerialFormat;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(SerialFormatTest, EachFormatGivesTheNumbersBytesOrRefusesANumberThatDoesNotFit) {
    struct Case {
        const char* format;
        uint64_t number;
        std::vector<uint8_t> bytes;  // empty: refused
    };
    const Case cases[] = {
        {"0x3F000:u32le", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"0x3F000:u32be", 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {"0x3F000:u32le", 0x100000000, {}},
        {"0x3F000:u64le", 0x0102030405060708, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"0x3F000:u64be", UINT64_MAX, std::vector<uint8_t>(8, 0xFF)},
        {"0x3F000:ascii:6", 42, Bytes("000042")},
        {"0x3F000:ascii:2", 100, {}},
        {"0x3F000:hex:4", 0xBEEF, Bytes("BEEF")},
        {"0x3F000:hex:3", 0xBEEF, {}},
    };
    for (const Case& test : cases) {
        const SerialFormat format(test.format, "--serial");
        EXPECT_EQ(format.Address(), 0x3F000u);
        if (test.bytes.empty()) {
            EXPECT_THROW(format.Bytes(test.number), toolkit::ToolError) << test.format << " " << test.number;
        } else {
            EXPECT_EQ(format.Bytes(test.number), test.bytes) << test.format;
        }
    }
    for (const char* bad :
         {"0x3F000", "0x3F000:u16le", "0x3F000:ascii:0", "0x3F000:hex:", "zz:u32le", "0xFFFFFFFE:u32le"}) {
        EXPECT_THROW(SerialFormat(bad, "--serial"), toolkit::ToolError) << bad;
    }
}

TEST(ImageOverlayTest, ReplacesThePlaceholderAndAddsWhatLiesBesideTheBlocks) {
    image::Image image("app.hex");
    const std::vector<uint8_t> first(8, 0xAA);
    const std::vector<uint8_t> second(4, 0xBB);
    image.Add(0x100, first.data(), first.size());
    image.Add(0x10C, second.data(), second.size());
    // From 0xFE to 0x111: two new bytes, six over the first block, the gap of four, the whole second block,
    // and two new bytes after it.
    std::vector<uint8_t> overlay(0x12);
    for (size_t i = 0; i < overlay.size(); ++i) {
        overlay[i] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(image.Overlay(0xFE, overlay), 8u + 4u);
    const std::vector<image::ImageBlock> blocks = image.Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].uiAddress, 0xFEu);
    EXPECT_EQ(blocks[0].vBytes, overlay);
    EXPECT_EQ(image.Overlay(0x200, {1, 2}), 0u) << "apart from the image: new data only";
    EXPECT_EQ(image.ByteCount(), overlay.size() + 2);
}

// The summary names only the data that replaced image bytes, and the serial number always.
TEST(BoardDataNoteTest, NamesTheSerialAndThePatchesThatReplacedImageBytes) {
    struct Case {
        std::optional<tolflash::SerialWritten> serial;
        std::vector<tolflash::PatchWritten> patches;
        std::string note;
    };
    const Case cases[] = {
        {std::nullopt, {}, ""},
        {tolflash::SerialWritten{7, 0x3F000, 0}, {}, "serial 7 at 0x0003F000"},
        {tolflash::SerialWritten{7, 0x3F000, 4},
         {},
         "serial 7 at 0x0003F000 (over 4 placeholder bytes of the image)"},
        {std::nullopt, {{"0x10:a.cal", 0}}, ""},
        {std::nullopt,
         {{"0x10:a.cal", 2}, {"0x20:b.cal", 0}, {"0x30:c.cal", 1}},
         "patch 0x10:a.cal replaced 2 image bytes, patch 0x30:c.cal replaced 1 image bytes"},
        {tolflash::SerialWritten{7, 0x3F000, 0},
         {{"0x20:b.cal", 0}, {"0x30:c.cal", 3}},
         "serial 7 at 0x0003F000, patch 0x30:c.cal replaced 3 image bytes"},
        {tolflash::SerialWritten{7, 0x3F000, 0}, {{"0x20:b.cal", 0}}, "serial 7 at 0x0003F000"},
    };
    for (const Case& test : cases) {
        tolflash::BoardData data;
        data.serial = test.serial;
        data.vPatches = test.patches;
        EXPECT_EQ(tolflash::BoardDataNote(data), test.note);
    }
}

TEST(Sha256Test, KnownDigests) {
    const std::string million(1000000, 'a');
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";  // 56 bytes
    EXPECT_EQ(tolflash::Sha256Hex(nullptr, 0),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(tolflash::Sha256Hex(reinterpret_cast<const uint8_t*>("abc"), 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(tolflash::Sha256Hex(reinterpret_cast<const uint8_t*>(twoBlocks.data()), twoBlocks.size()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(tolflash::Sha256Hex(reinterpret_cast<const uint8_t*>(million.data()), million.size()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
