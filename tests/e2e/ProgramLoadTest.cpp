// Program loads through the plug-in's write path on each simulated chip: several blocks over both
// program-flash banks and the data-flash bank, read back from the simulated flash byte for byte.
#include <gtest/gtest.h>

#include <tuple>

#include "PluginFixture.h"

namespace e2e {
namespace {

struct Block {
    uint32_t address;
    uint32_t length;
};

// An unaligned head and a padded tail; a block across the bank 0/1 boundary; one longer than the largest
// chunk (0x36000 bytes); data flash.
const Block kBlocks[] = {
    {0x00007FF1, 0x10013},
    {0x0017FFF6, 0x0004E},
    {0x00200000, 0x40002},
    {0xF0203FFD, 0x01235},
};

using VerifyCase = std::tuple<ChipCase, const char*>;

std::string VerifyCaseName(const ::testing::TestParamInfo<VerifyCase>& info) {
    std::string verify = std::get<1>(info.param);
    verify.erase(std::remove(verify.begin(), verify.end(), ' '), verify.end());
    return ChipCaseName({std::get<0>(info.param), info.index}) + "_" + verify;
}

// A session on one chip under one "FlashVerifySetting".
class ProgramLoadTest : public ::testing::TestWithParam<VerifyCase> {
  protected:
    ProgramLoadTest() : session(std::get<0>(GetParam()).chip, std::get<0>(GetParam()).cpu) {}
    void SetUp() override {
        ASSERT_NE(session.flash, nullptr);
        ASSERT_TRUE(session.Available());
        session.host.SetOption("FlashVerifySetting", std::get<1>(GetParam()));
    }

    PluginSession session;
};

TEST_P(ProgramLoadTest, BlocksArriveInFlashByteForByte) {
    std::vector<std::vector<uint8_t>> images;
    for (const Block& block : kBlocks) {
        images.push_back(Pattern(block.length, block.address));
        ASSERT_EQ(session.Write(block.address, images.back()), "") << std::hex << block.address;
    }
    ASSERT_EQ(PluginSession::Text(session.flash->NotifyEvent(3)), "");
    for (size_t i = 0; i < images.size(); ++i) {
        const Block& block = kBlocks[i];
        EXPECT_TRUE(session.Flash(block.address, block.length) == images[i]) << std::hex << block.address;
        // The bytes next to a block are still erased: heads and tails were padded with the flash's own bytes.
        EXPECT_EQ(session.Flash(block.address - 1, 1)[0], 0xFF) << std::hex << block.address;
        EXPECT_EQ(session.Flash(block.address + block.length, 1)[0], 0xFF) << std::hex << block.address;
    }
    EXPECT_TRUE(session.host.Breakpoints().empty());
}

INSTANTIATE_TEST_SUITE_P(ChipsAndVerifySettings, ProgramLoadTest,
                         ::testing::Combine(::testing::ValuesIn(kChipCases),
                                            ::testing::Values("Verify", "Fast Verify", "None")),
                         VerifyCaseName);

using VerifyOnlyTest = ProgramLoadTest;

// A verify-only write passes on identical flash and fails once one bit differs. Under "Fast Verify" the
// chunk (far over 768 bytes) is judged only by the signature that the target computes and the host computes,
// over words that are no byte palindromes: they agree on either byte order.
TEST_P(VerifyOnlyTest, PassesOnIdenticalFlashAndFailsAfterOneBitFlip) {
    const std::vector<uint8_t> image = Pattern(0x3000, 7);
    ASSERT_EQ(session.Write(0x00040000, image), "");
    ASSERT_EQ(PluginSession::Text(session.flash->NotifyEvent(3)), "");
    session.host.SetOption("FlashProgramVerifyOnly", "1");
    session.host.ResetCounters();
    EXPECT_EQ(session.Write(0x00040000, image), "");
    EXPECT_EQ(session.host.Counters().Calls("Run"), 3u) << "PLL set-up, then one verification of one chunk";
    if (std::string(std::get<1>(GetParam())) == "Fast Verify") {
        EXPECT_LT(session.host.Counters().ullBytesWritten, 0x100u) << "only the signature crosses";
    }
    ASSERT_EQ(PluginSession::Text(session.flash->NotifyEvent(3)), "");

    uint8_t flipped = static_cast<uint8_t>(image[0x1234] ^ 0x08);
    session.device.OverwriteFlash(0x00041234, &flipped, 1);
    EXPECT_EQ(session.Write(0x00040000, image), "Flash verification failed");
    EXPECT_TRUE(session.host.Breakpoints().empty());
}

INSTANTIATE_TEST_SUITE_P(ChipsAndVerifySettings, VerifyOnlyTest,
                         ::testing::Combine(::testing::ValuesIn(kChipCases),
                                            ::testing::Values("Verify", "Fast Verify")),
                         VerifyCaseName);

using ProgrammingFailureTest = PluginTest;

TEST_P(ProgrammingFailureTest, StuckBitReachesTheCallerAndLeavesNoBreakpoint) {
    session.device.Faults().StickBit(0x00020802, 3, true);
    EXPECT_EQ(session.Write(0x00020000, std::vector<uint8_t>(0x1000, 0x00)),
              "Flash algorithm returned an error during Flash programming");
    EXPECT_TRUE(session.host.Breakpoints().empty());
    EXPECT_EQ(session.Flash(0x000207FC, 4), std::vector<uint8_t>(4, 0x00))
        << "programming ran up to the fault";
    EXPECT_EQ(session.Flash(0x00020804, 4), std::vector<uint8_t>(4, 0xFF)) << "and stopped there";
}

INSTANTIATE_TEST_SUITE_P(Chips, ProgrammingFailureTest, ::testing::ValuesIn(kChipCases), ChipCaseName);

}  // namespace
}  // namespace e2e
