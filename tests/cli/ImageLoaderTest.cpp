// The image loaders: every format gives the same blocks for the same program, gaps stay gaps, and bad files
// are refused with a message that names the file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ImageLoader.h"
#include "TempDirectory.h"
#include "ToolError.h"

namespace {

using tolflash::ImageBlock;
using tolflash::ImageFormat;
using tolflash::ImageRequest;

const std::string kExamples = TOLVARIC_EXAMPLE_IMAGES;

std::vector<uint8_t> FileContents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<ImageBlock> Load(const std::string& path, std::optional<uint32_t> base = std::nullopt) {
    ImageRequest request;
    request.sPath = path;
    request.base = base;
    return tolflash::LoadImage(request).Blocks();
}

std::string LoadFailure(const std::string& path, tolflash::ExitCode expected,
                        std::optional<uint32_t> base = std::nullopt) {
    try {
        Load(path, base);
    } catch (const tolflash::ToolError& error) {
        EXPECT_EQ(error.Code(), expected) << error.what();
        return error.what();
    }
    ADD_FAILURE() << path << " loaded";
    return "";
}

TEST(ImageLoaderTest, EveryFormatOfTheExampleGivesTheBytesOfTheRawBinary) {
    // The ELF's data segment runs at 0x08000000 but is loaded right after the code: only its physical
    // address may count, and its zero-initialised part must not appear.
    const std::vector<uint8_t> binary = FileContents(kExamples + "blinky.bin");
    ASSERT_FALSE(binary.empty());
    for (const char* file : {"blinky.elf", "blinky.hex", "blinky.srec"}) {
        const std::vector<ImageBlock> blocks = Load(kExamples + file);
        ASSERT_EQ(blocks.size(), 1u) << file;
        EXPECT_EQ(blocks[0].uiAddress, 0u) << file;
        EXPECT_EQ(blocks[0].vBytes, binary) << file;
    }
    const std::vector<ImageBlock> raw = Load(kExamples + "blinky.bin", 0x00020000);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].uiAddress, 0x00020000u);
}

TEST(ImageLoaderTest, TextFormatsKeepGapsAndJoinAdjacentRecords) {
    test_support::TempDirectory directory;
    struct Case {
        const char* file;
        const char* text;
        std::vector<ImageBlock> blocks;
    };
    const Case cases[] = {
        {"linear.hex",
         ":02000004F020EA\n:0400000001020304F2\n:020000040000FA\n:0400100005060708D2\n:00000001FF\n",
         {{0x10, {5, 6, 7, 8}}, {0xF0200000, {1, 2, 3, 4}}}},
        {"records.s37",
         "S0060000686472BB\nS309000010000A0B0C0DB8\nS307000010040E0FC7\nS3060000200011C8\nS70500000000FA\n",
         {{0x1000, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF}}, {0x2000, {0x11}}}},
        // Content decides over a misleading extension for the text formats.
        {"srecord.txt", "S1050010AABB85\n", {{0x10, {0xAA, 0xBB}}}},
    };
    for (const Case& c : cases) {
        directory.WriteFile(c.file, c.text);
        const std::vector<ImageBlock> blocks = Load(directory.Path() + c.file);
        ASSERT_EQ(blocks.size(), c.blocks.size()) << c.file;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].uiAddress, c.blocks[i].uiAddress) << c.file << " block " << i;
            EXPECT_EQ(blocks[i].vBytes, c.blocks[i].vBytes) << c.file << " block " << i;
        }
    }
}

TEST(ImageLoaderTest, ABinaryIsTakenByItsExtensionWhateverItStartsWith) {
    test_support::TempDirectory directory;
    directory.WriteFile("colon.bin", ":S1\x7F");
    const std::vector<ImageBlock> blocks = Load(directory.Path() + "colon.bin", 0x100);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].vBytes, (std::vector<uint8_t>{':', 'S', '1', 0x7F}));
}

TEST(ImageLoaderTest, BadFilesAreRefusedWithTheirNameAndWhatIsWrong) {
    test_support::TempDirectory directory;
    directory.WriteFile("overlap.hex", ":0400000001020304F2\n:0400020009090909D6\n:00000001FF\n");
    directory.WriteFile("checksum.hex", ":0400000001020304F2\n:0400100005060708D3\n:00000001FF\n");
    directory.WriteFile("garbage.dat", "no image here");
    directory.WriteFile("raw.bin", "1234");
    directory.WriteFile("empty.hex", ":00000001FF\n");
    directory.WriteFile("truncated.elf",
                        "\x7F"
                        "ELF\x01\x02");
    using tolflash::ExitCode;
    struct Case {
        std::string file;
        ExitCode code;
        std::string expected;
        std::optional<uint32_t> base;
    };
    const Case cases[] = {
        {"overlap.hex", ExitCode::kInputError, "data at 0x00000002 overlaps", std::nullopt},
        {"checksum.hex", ExitCode::kInputError, "checksum.hex: 2: checksum mismatch", std::nullopt},
        {"garbage.dat", ExitCode::kInputError, "unknown image format", std::nullopt},
        {"raw.bin", ExitCode::kUsageError, "needs --base", std::nullopt},
        {"raw.bin", ExitCode::kInputError, "beyond the 32-bit address space", 0xFFFFFFFE},
        {"empty.hex", ExitCode::kInputError, "no data", std::nullopt},
        {"truncated.elf", ExitCode::kInputError, "truncated.elf: ", std::nullopt},
        {"missing.hex", ExitCode::kInputError, "missing.hex: no such image file", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string message = LoadFailure(directory.Path() + c.file, c.code, c.base);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.file << ": " << message;
        EXPECT_NE(message.find(c.file), std::string::npos) << message;
    }
}

TEST(ImageLoaderTest, PiecesNeverCrossAMultipleOfTheBlockSize) {
    tolflash::Image image("test");
    const std::vector<uint8_t> bytes(0x30, 0x5A);
    image.Add(0x0FF0, bytes.data(), bytes.size());
    image.Add(0x2000, bytes.data(), 4);
    image.Add(0x0FE0, bytes.data(), 0x10);  // added later, ends where the first block starts
    const std::vector<ImageBlock> pieces = image.Pieces(0x1000);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].uiAddress, 0x0FE0u);
    EXPECT_EQ(pieces[0].vBytes.size(), 0x20u);
    EXPECT_EQ(pieces[1].uiAddress, 0x1000u);
    EXPECT_EQ(pieces[1].vBytes.size(), 0x20u);
    EXPECT_EQ(pieces[2].uiAddress, 0x2000u);
}

}  // namespace
