// The image loaders: every format gives the same blocks for the same program, gaps stay gaps, and bad files
// are refused with a message that names the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "ImageFixture.h"
#include "TempDirectory.h"
#include "TolflashFixture.h"
#include "ToolRunner.h"
#include "flashkit/ImageErrors.h"
#include "image/ImageLoader.h"
#include "image/ImageReaders.h"

namespace {

using image::ImageBlock;
using image::ImageRequest;
using image_test::BytesOf;
using toolkit::ExitCode;

const std::string kExamples = TOLVARIC_EXAMPLE_IMAGES;

image::ImageRequest RequestWithBase(const std::string& path, std::optional<uint32_t> base) {
    image::ImageRequest request = image_test::RequestFor(path);
    request.base = base;
    return request;
}

TEST(ImageLoaderTest, EveryFormatOfTheExampleGivesTheBytesOfTheRawBinary) {
    // The ELF's data segment runs at 0x08000000 but is loaded right after the code: only its physical
    // address may count, and its zero-initialised part must not appear.
    const std::vector<uint8_t> binary = BytesOf(cli_test::ReadWholeFile(kExamples + "blinky.bin"));
    ASSERT_FALSE(binary.empty());
    for (const char* file : {"blinky.elf", "blinky.hex", "blinky.srec"}) {
        const image::Image image = image::LoadImage(image_test::RequestFor(kExamples + file));
        image_test::ExpectBlocks(image, {{0, binary}}, file);
        EXPECT_TRUE(image.Warnings().empty()) << file;
    }
    const image::Image raw = image::LoadImage(RequestWithBase(kExamples + "blinky.bin", 0x00020000));
    image_test::ExpectBlocks(raw, {{0x00020000, binary}}, "blinky.bin");
}

TEST(ImageLoaderTest, ABinaryIsTakenByItsExtensionWhateverItStartsWith) {
    test_support::TempDirectory directory;
    directory.WriteFile("colon.bin", ":S1\x7F");
    const image::Image image = image::LoadImage(RequestWithBase(directory.Path() + "colon.bin", 0x100));
    image_test::ExpectBlocks(image, {{0x100, {':', 'S', '1', 0x7F}}}, "colon.bin");
}

// Whether the file's format cannot be told or it is a raw binary, the command line lacks what would tell how
// to read it; once it has a base, the file is a raw binary.
TEST(ImageLoaderTest, AFileOfNoToldFormatIsAUsageErrorLikeABinaryWithoutItsBase) {
    test_support::TempDirectory directory;
    directory.WriteFile("firmware.dat", "\x12\x34");
    directory.WriteFile("firmware.bin", "\x12\x34");
    const std::string dat = directory.Path() + "firmware.dat";
    const std::string bin = directory.Path() + "firmware.bin";
    const image_test::Refusal untold = image_test::RefusalOf(image_test::RequestFor(dat));
    EXPECT_EQ(untold.code, ExitCode::kUsageError);
    EXPECT_EQ(untold.sMessage,
              dat + ": unknown image format; give --format, or --base ADDRESS for a raw binary image");
    const image_test::Refusal noBase = image_test::RefusalOf(image_test::RequestFor(bin));
    EXPECT_EQ(noBase.code, ExitCode::kUsageError);
    EXPECT_EQ(noBase.sMessage, bin + ": a raw binary image needs --base ADDRESS");
    for (const std::string& path : {dat, bin}) {
        image_test::ExpectBlocks(image::LoadImage(RequestWithBase(path, 0x40)), {{0x40, {0x12, 0x34}}}, path);
    }
}

TEST(ImageLoaderTest, BadFilesAreRefusedWithTheirNameAndWhatIsWrong) {
    test_support::TempDirectory directory;
    directory.WriteFile("overlap.hex", ":0400000001020304F2\n:0400020009090909D6\n:00000001FF\n");
    directory.WriteFile("checksum.hex", ":0400000001020304F2\n:0400100005060708D3\n:00000001FF\n");
    directory.WriteFile("raw.bin", "1234");
    directory.WriteFile("empty.hex", ":00000001FF\n");
    directory.WriteFile("truncated.elf",
                        "\x7F"
                        "ELF\x01\x02");
    directory.MakeDirectory("images.hex");
    struct Case {
        std::string file;
        ExitCode code;
        std::string expected;
        std::optional<uint32_t> base;
    };
    const Case cases[] = {
        {"overlap.hex", ExitCode::kInputError, "data at 0x00000002 overlaps", std::nullopt},
        {"checksum.hex", ExitCode::kInputError, "checksum.hex: 2: checksum mismatch", std::nullopt},
        {"raw.bin", ExitCode::kInputError, "beyond the 32-bit address space", 0xFFFFFFFE},
        {"empty.hex", ExitCode::kInputError, "no data", std::nullopt},
        {"truncated.elf", ExitCode::kInputError, "truncated.elf: ", std::nullopt},
        {"missing.hex", ExitCode::kInputError, "missing.hex: no such image file", std::nullopt},
        {"images.hex", ExitCode::kInputError, "images.hex: is a directory, not an image file", std::nullopt},
    };
    for (const Case& c : cases) {
        const image_test::Refusal refusal =
            image_test::RefusalOf(RequestWithBase(directory.Path() + c.file, c.base));
        EXPECT_EQ(refusal.code, c.code) << c.file;
        EXPECT_NE(refusal.sMessage.find(c.expected), std::string::npos) << c.file << ": " << refusal.sMessage;
        EXPECT_NE(refusal.sMessage.find(c.file), std::string::npos) << refusal.sMessage;
    }
}

TEST(ImageTest, BytesBeyondTheLastAddressAreRefusedHoweverTheSumWouldWrap) {
    const std::vector<uint8_t> bytes(0x20, 0xA5);
    struct Case {
        uint64_t address;
        size_t count;
        bool fits;
    };
    const Case cases[] = {
        {0xFFFFFFE0, 0x20, true},          {0xFFFFFFE0, 0x21, false},         {0xFFFFFFFF, 1, true},
        {0x100000000, 1, false},           {0xFFFFFFFFFFFFFFF0, 0x20, false}, {0xFFFFFFFFFFFFFFFF, 1, false},
        {0x8000000000000000, 0x20, false},
    };
    for (const Case& c : cases) {
        image::Image image("test");
        if (c.fits) {
            image.Add(c.address, bytes.data(), c.count);
            image_test::ExpectBlocks(image,
                                     {{static_cast<uint32_t>(c.address),
                                       std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.count)}},
                                     "fits");
            continue;
        }
        try {
            image.Add(c.address, bytes.data(), c.count);
            ADD_FAILURE() << std::hex << c.address << " + " << c.count << " was taken";
        } catch (const image::ImageError& error) {
            EXPECT_EQ(flashkit::ToolErrorOf(error).Code(), ExitCode::kInputError);
            EXPECT_NE(std::string(error.what()).find("lies beyond the 32-bit address space"),
                      std::string::npos);
        }
        EXPECT_TRUE(image.Empty()) << std::hex << c.address;
    }
}

TEST(ImageLoaderTest, PiecesNeverCrossAMultipleOfTheBlockSize) {
    image::Image image("test");
    const std::vector<uint8_t> bytes(0x30, 0x5A);
    image.Add(0x0FF0, bytes.data(), bytes.size());
    image.Add(0x2000, bytes.data(), 4);
    image.Add(0x0FE0, bytes.data(), 0x10);  // added later, ends where the first block starts
    const std::vector<image::ImageBlock> pieces = image.Pieces(0x1000);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].uiAddress, 0x0FE0u);
    EXPECT_EQ(pieces[0].vBytes.size(), 0x20u);
    EXPECT_EQ(pieces[1].uiAddress, 0x1000u);
    EXPECT_EQ(pieces[1].vBytes.size(), 0x20u);
    EXPECT_EQ(pieces[2].uiAddress, 0x2000u);

    image::Image meeting("test");
    meeting.Add(0x1000, bytes.data(), 0x10);
    meeting.Add(0x0FF0, bytes.data(), 0x10);  // ends at a multiple, where the first block starts
    const std::vector<image::ImageBlock> cut = meeting.Pieces(0x1000);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].uiAddress, 0x0FF0u);
    EXPECT_EQ(cut[0].vBytes.size(), 0x10u);
    EXPECT_EQ(cut[1].uiAddress, 0x1000u);
    EXPECT_EQ(cut[1].vBytes.size(), 0x10u);
}

std::vector<uint8_t> PatternFrom(uint32_t address, size_t count) {
    std::vector<uint8_t> bytes;
    for (size_t index = 0; index < count; ++index) {
        bytes.push_back(cli_test::PatternByte(static_cast<uint32_t>(address + index)));
    }
    return bytes;
}

void AddPattern(image::Image& image, uint32_t address, size_t count) {
    const std::vector<uint8_t> bytes = PatternFrom(address, count);
    image.Add(address, bytes.data(), bytes.size());
}

// A piece that runs on from one stored block into the next takes the bytes of both in address order, whether
// the blocks were joined as they were added or met only later.
TEST(ImageTest, PiecesAndBlocksTakeTheBytesOfBlocksThatMeet) {
    image::Image image("test");
    AddPattern(image, 0x1010, 0x30);
    AddPattern(image, 0x1000, 0x10);  // meets the block after it
    AddPattern(image, 0x0FF8, 0x08);  // and this one the block after it, at a multiple of the piece size
    AddPattern(image, 0x1040, 0x04);  // joins the first block's end
    AddPattern(image, 0x2005, 0x03);
    const std::vector<std::pair<uint32_t, size_t>> pieces = {
        {0x0FF8, 0x08}, {0x1000, 0x20}, {0x1020, 0x20}, {0x1040, 0x04}, {0x2005, 0x03}};
    const std::vector<image::ImageBlock> cut = image.Pieces(0x20);
    ASSERT_EQ(cut.size(), pieces.size());
    for (size_t index = 0; index < pieces.size(); ++index) {
        EXPECT_EQ(cut[index].uiAddress, pieces[index].first) << index;
        EXPECT_EQ(cut[index].vBytes, PatternFrom(pieces[index].first, pieces[index].second)) << index;
    }
    image_test::ExpectBlocks(image, {{0x0FF8, PatternFrom(0x0FF8, 0x4C)}, {0x2005, PatternFrom(0x2005, 3)}},
                             "test");
}

// Blocks that grow by turns, as in an image whose sections are written interleaved: each block keeps its own
// bytes while the reader makes room ahead for what may follow.
TEST(ImageTest, BlocksThatGrowByTurnsKeepTheirOwnBytes) {
    const std::vector<uint32_t> starts = {0x0000, 0x4000, 0x2000};
    constexpr uint32_t kRecords = 40;
    constexpr uint32_t kRecordBytes = 16;
    std::vector<cli_test::Block> records;
    for (uint32_t record = 0; record < kRecords; ++record) {
        for (const uint32_t start : starts) {
            records.push_back({start + record * kRecordBytes, kRecordBytes});
        }
    }
    const image::Image image =
        image::ReadIntelHexImage("turns.hex", BytesOf(cli_test::IntelHex(records)), false);
    image_test::ExpectBlocks(image,
                             {{0x0000, PatternFrom(0x0000, kRecords * kRecordBytes)},
                              {0x2000, PatternFrom(0x2000, kRecords * kRecordBytes)},
                              {0x4000, PatternFrom(0x4000, kRecords * kRecordBytes)}},
                             "turns.hex");
}

// A file is read whole whatever it is: from a pipe, which has no size, chunk by chunk.
TEST(ImageLoaderTest, APipeGivesTheImageThatItsFileGives) {
    test_support::TempDirectory directory;
    std::string data;
    for (int index = 0; index < 0x20000; ++index) {
        data += static_cast<char>(index * 7 + index / 0x100);
    }
    directory.WriteFile("data.bin", data);
    const std::string command =
        "cd '" + directory.Path() + "' && srec_cat data.bin -binary -offset 0x10000 -o data.hex -intel";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string text = cli_test::ReadWholeFile(directory.Path() + "data.hex");
    const std::string pipe = directory.Path() + "pipe.hex";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << text; });
    std::optional<image::Image> image;
    try {
        image = image::LoadImage(image_test::RequestFor(pipe));
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
        std::ifstream(pipe).ignore(std::numeric_limits<std::streamsize>::max());  // lets the writer end
    }
    writer.join();
    ASSERT_TRUE(image);
    image_test::ExpectBlocks(*image, {{0x10000, BytesOf(data)}}, "pipe.hex");
    image_test::ExpectBlocks(image::LoadImage(image_test::RequestFor(directory.Path() + "data.hex")),
                             {{0x10000, BytesOf(data)}}, "data.hex");
}

}  // namespace
