// What a load makes of an image before anything is written: the bytes each case writes, leaves outside the
// ranges or skips as OTP data, the blocks handed to the plug-in (joined across gaps of one erased sector,
// whole correction units with automatic ECC), and the dry run's count of sectors, bytes and blocks per bank.
#include <gtest/gtest.h>

#include <algorithm>

#include "LoadingFixture.h"
#include "flashkit/CloseBlocks.h"
#include "flashkit/CorrectionUnits.h"
#include "flashkit/DryRun.h"
#include "flashkit/LoadPlan.h"

namespace loading {

using flashkit::DeviceDescription;
using flashkit::PropertyMap;

namespace {

using flashkit::LoadPlan;

struct PlanCase {
    const char* name;
    std::vector<image::ImageBlock> blocks;
    Settings settings;
    std::vector<Span> written;
    uint64_t outsideRanges;
    uint64_t otpSkipped;
};

TEST(LoadPlanTest, CutsTheImageByRangesAndOtpAreas) {
    const DeviceDescription device = SmallDevice();
    const PlanCase cases[] = {
        {"across a sector end and into the next bank",
         {Block(0xF00, 0x200), Block(kBank1Sector0, 0x10)},
         {},
         {{0xF00, 0x200}, {kBank1Sector0, 0x10}},
         0,
         0},
        {"correction bytes are written like data",
         {Block(kSector0Correction, 0x10)},
         {},
         {{kSector0Correction, 0x10}},
         0,
         0},
        {"a range cuts a block crossing a sector end",
         {Block(0xF80, 0x200)},
         InRanges("0x1000-0x107F"),
         {{0x1000, 0x80}},
         0x180,
         0},
        {"two ranges leave a hole in one block",
         {Block(0x100, 0x40)},
         InRanges("0x100-0x10F,0x120-0x12F"),
         {{0x100, 0x10}, {0x120, 0x10}},
         0x20,
         0},
        {"ranges that meet write one run",
         {Block(0x100, 0x40)},
         InRanges("0x100-0x11F,0x120-0x13F"),
         {{0x100, 0x40}},
         0,
         0},
        {"OTP data and its correction bytes are skipped",
         {Block(0x1FF0, 0x10), Block(kOtp + 0xF0, 0x10), Block(kOtpCorrection, 8)},
         {},
         {{0x1FF0, 0x10}},
         0,
         0x18},
        {"OTP programming on writes them",
         {Block(kOtp + 0xF0, 0x10), Block(kOtpCorrection, 8)},
         {{"FlashEnableOTP", "1"}},
         {{kOtp + 0xF0, 0x10}, {kOtpCorrection, 8}},
         0,
         0},
        {"a verify-only load compares OTP data",
         {Block(kOtp, 0x10)},
         {{"FlashProgramVerifyOnly", "1"}},
         {{kOtp, 0x10}},
         0,
         0},
        {"in range mode the ranges count first, then OTP",
         {Block(kOtp, 0x20)},
         InRanges("0x20000-0x2000F"),
         {},
         0x10,
         0x10},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadPlan plan(c.blocks, LoadProperties(c.settings), device);
        EXPECT_EQ(SpansOf(plan.WrittenRuns()), c.written);
        EXPECT_EQ(plan.BytesOutsideRanges(), c.outsideRanges);
        EXPECT_EQ(plan.OtpBytesSkipped(), c.otpSkipped);
        uint64_t image = 0;
        uint64_t written = 0;
        for (const image::ImageBlock& block : c.blocks) {
            image += block.vBytes.size();
            for (uint64_t at = block.uiAddress; at < block.End(); ++at) {
                written += plan.Writes(static_cast<uint32_t>(at)) ? 1 : 0;
            }
        }
        EXPECT_EQ(plan.ImageBytes(), image);
        EXPECT_EQ(plan.WrittenBytes(), written) << "Writes() agrees with the runs";
        EXPECT_EQ(image, written + c.outsideRanges + c.otpSkipped);
        for (const image::ImageBlock& run : plan.WrittenRuns()) {
            for (const image::ImageBlock& block : c.blocks) {
                if (block.uiAddress <= run.uiAddress && run.End() <= block.End()) {
                    EXPECT_TRUE(std::equal(run.vBytes.begin(), run.vBytes.end(),
                                           block.vBytes.begin() + (run.uiAddress - block.uiAddress)))
                        << "a run holds the image's bytes at " << Span{run.uiAddress, run.vBytes.size()};
                }
            }
        }
    }
}

TEST(LoadPlanTest, JoinsBlocksOnlyWhereTheLoadErasesAndProgramsAll) {
    struct Case {
        const char* name;
        Settings settings;
        bool keepsUnwritten;
        uint32_t expected;
    };
    const Case cases[] = {
        {"necessary sectors", {}, false, 1024},
        {"kept bytes", {}, true, 0},
        {"selected sectors", {{"FlashEraseSelection", tolvaric::kSelectedSectors}}, false, 0},
        {"range mode", InRanges("0x0-0xFFF"), false, 0},
        {"verify-only", {{"FlashProgramVerifyOnly", "1"}}, false, 0},
        {"automatic ECC", {{"FlashAutoECCSetting", "1"}}, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flashkit::JoinGap(1024, LoadProperties(c.settings), c.keepsUnwritten), c.expected)
            << c.name;
    }
}

TEST(LoadPlanTest, HandsCloseBlocksOfOneErasedAreaAsOne) {
    const DeviceDescription device = SmallDevice();
    const std::vector<FlashSector> erased = {device.vSectors[0], device.vSectors[1]};
    struct Case {
        const char* name;
        std::vector<image::ImageBlock> blocks;
        std::vector<FlashSector> erased;
        uint32_t blockSize;
        std::vector<Span> handed;
    };
    const Case cases[] = {
        {"a gap under the limit", {Block(0x100, 0x10), Block(0x180, 0x10)}, erased, 0x1000, {{0x100, 0x90}}},
        {"a gap of the limit",
         {Block(0x100, 0x10), Block(0x210, 0x10)},
         erased,
         0x1000,
         {{0x100, 0x10}, {0x210, 0x10}}},
        {"a gap across a sector end",
         {Block(0xFF0, 0x8), Block(0x1008, 0x8)},
         erased,
         0x1000,
         {{0xFF0, 8}, {0x1008, 8}}},
        {"a gap in a sector not erased",
         {Block(0x100, 0x10), Block(0x180, 0x10)},
         {device.vSectors[1]},
         0x1000,
         {{0x100, 0x10}, {0x180, 0x10}}},
        {"a gap in the correction area",
         {Block(kSector0Correction, 4), Block(kSector0Correction + 0x10, 4)},
         erased,
         0x1000,
         {{kSector0Correction, 0x14}}},
        {"joined, then cut at the block size",
         {Block(0x0F0, 0x8), Block(0x108, 0x8)},
         erased,
         0x100,
         {{0x0F0, 0x10}, {0x100, 0x10}}},
    };
    const flashkit::UnitFill unused = [](uint32_t, uint8_t*, uint32_t) { FAIL() << "no unit is filled"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<image::ImageBlock> handed =
            flashkit::HandedBlocks(c.blocks, c.erased, LoadProperties(), 0x100, unused, c.blockSize);
        EXPECT_EQ(SpansOf(handed), c.handed);
        // The image's bytes stay where they were, the gaps hold the erased value.
        for (const image::ImageBlock& piece : handed) {
            std::vector<uint8_t> expected(piece.vBytes.size(), flashkit::kErasedValue);
            for (const image::ImageBlock& block : c.blocks) {
                for (uint64_t at = std::max<uint64_t>(block.uiAddress, piece.uiAddress);
                     at < std::min(block.End(), piece.End()); ++at) {
                    expected[at - piece.uiAddress] = block.vBytes[at - block.uiAddress];
                }
            }
            EXPECT_EQ(piece.vBytes, expected) << "at " << Span{piece.uiAddress, piece.vBytes.size()};
        }
    }
}

TEST(LoadPlanTest, WithAutomaticEccHandsWholeCorrectionUnits) {
    const PropertyMap autoEcc = LoadProperties({{"FlashAutoECCSetting", "1"}});
    std::vector<uint32_t> filled;  // the first address of every filling asked for
    const flashkit::UnitFill fill = [&](uint32_t address, uint8_t* bytes, uint32_t count) {
        filled.push_back(address);
        std::fill(bytes, bytes + count, 0xEE);
    };
    struct Case {
        const char* name;
        std::vector<image::ImageBlock> pieces;
        uint32_t blockSize;
        std::vector<Span> handed;
        std::vector<uint32_t> filled;
    };
    const Case cases[] = {
        {"two pieces of one unit",
         {Block(0x103, 2), Block(0x106, 1)},
         0x1000,
         {{0x100, 8}},
         {0x100, 0x105, 0x107}},
        {"a run crossing into the next unit", {Block(0x106, 4)}, 0x1000, {{0x100, 0x10}}, {0x100, 0x10A}},
        {"pieces of neighbouring units join",
         {Block(0x100, 8), Block(0x108, 8)},
         0x1000,
         {{0x100, 0x10}},
         {}},
        {"units apart stay apart", {Block(0x100, 8), Block(0x120, 8)}, 0x1000, {{0x100, 8}, {0x120, 8}}, {}},
        {"pieces of whole units only", {Block(0x100, 0x1C)}, 0x14, {{0x100, 0x10}, {0x110, 0x10}}, {0x11C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filled.clear();
        const std::vector<image::ImageBlock> handed =
            flashkit::HandedBlocks(c.pieces, {}, autoEcc, 0, fill, c.blockSize);
        EXPECT_EQ(SpansOf(handed), c.handed);
        EXPECT_EQ(filled, c.filled);
        for (const image::ImageBlock& piece : c.pieces) {
            for (const image::ImageBlock& block : handed) {
                if (block.uiAddress <= piece.uiAddress && piece.End() <= block.End()) {
                    EXPECT_TRUE(std::equal(piece.vBytes.begin(), piece.vBytes.end(),
                                           block.vBytes.begin() + (piece.uiAddress - block.uiAddress)));
                }
            }
        }
    }
    const std::vector<image::ImageBlock> pieces = {Block(0x103, 2)};
    EXPECT_EQ(SpansOf(flashkit::HandedBlocks(
                  pieces, {}, LoadProperties({{"FlashAutoECCSetting", "1"}, {"FlashProgramVerifyOnly", "1"}}),
                  0, fill, 0x1000)),
              SpansOf(pieces))
        << "a verify-only load compares the image's bytes only";
}

TEST(LoadPlanTest, DryRunCountsErasedSectorsBytesAndBlocksPerBank) {
    const DeviceDescription device = SmallDevice();
    struct Work {
        std::vector<std::string> erased;
        uint64_t written;
        uint64_t blocks;
    };
    struct Case {
        const char* name;
        std::vector<image::ImageBlock> blocks;
        Settings settings;
        uint32_t joinGap;
        Work bank0;
        Work bank1;
    };
    const std::vector<image::ImageBlock> image = {Block(0xFF0, 0x20), Block(0x1100, 0x10), Block(kOtp, 8),
                                                  Block(kBank1Sector0, 0x10)};
    const Case cases[] = {
        {"the touched sectors, OTP skipped", image, {}, 0, {{"0", "1"}, 0x30, 3}, {{"0"}, 0x10, 1}},
        {"close blocks joined", image, {}, 0x200, {{"0", "1"}, 0x30, 2}, {{"0"}, 0x10, 1}},
        {"OTP data written, its area not erased",
         image,
         {{"FlashEnableOTP", "1"}},
         0,
         {{"0", "1"}, 0x38, 4},
         {{"0"}, 0x10, 1}},
        {"the selected sectors",
         image,
         {{"FlashEraseSelection", tolvaric::kSelectedSectors}, {"FlashBank1Sector0", "1"}},
         0,
         {{}, 0x30, 3},
         {{"0"}, 0x10, 1}},
        {"range mode erases the sectors whose end a range holds",
         image,
         InRanges("0x1100-0x1FFF"),
         0,
         {{"1"}, 0x10, 1},
         {{}, 0, 0}},
        {"verify-only erases nothing",
         image,
         {{"FlashProgramVerifyOnly", "1"}},
         0,
         {{}, 0x38, 4},
         {{}, 0x10, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyMap properties = LoadProperties(c.settings);
        const LoadPlan plan(c.blocks, properties, device);
        const std::vector<flashkit::BankWork> banks =
            flashkit::PlanLoad(plan, properties, device, 0x1000, c.joinGap);
        ASSERT_EQ(banks.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const Work& expected = i == 0 ? c.bank0 : c.bank1;
            EXPECT_EQ(banks[i].sBank, std::to_string(i));
            EXPECT_EQ(banks[i].vErasedSectors, expected.erased) << "bank " << i;
            EXPECT_EQ(banks[i].ullErasedBytes, expected.erased.size() * kSectorBytes) << "bank " << i;
            EXPECT_EQ(banks[i].ullWrittenBytes, expected.written) << "bank " << i;
            EXPECT_EQ(banks[i].ullBlocks, expected.blocks) << "bank " << i;
        }
    }
}

}  // namespace
}  // namespace loading
