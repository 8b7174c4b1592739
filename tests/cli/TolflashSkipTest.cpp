// A program load leaves out the sectors and OTP areas that already hold what it would leave there, and loads
// every other touched one as before: compared by signature, with the flash read back after each run.
#include "TolflashFixture.h"

namespace {

using cli_test::Block;
using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::PatternByte;
using cli_test::ReadWholeFile;
using cli_test::ToolRun;

// Two sectors (0 and 1 of bank 0) and the first OTP area.
const std::vector<Block> kImage = {{0x100, 0x40}, {0x8003, 0x101}, {0xF0000010, 0x20}};

// Both tests start from ProgramFresh, so a second load always meets flash whose contents are
// known, and both end by reading the image back. A sector left out by mistake therefore shows up
// as wrong bytes, not only as a wrong count.
class TolflashSkipTest : public cli_test::ToolFixture {
  protected:
    // A chip with fresh flash and the image programmed.
    void ProgramFresh() {
        m_directory.WriteFile("image.hex", IntelHex(kImage));
        const ToolRun first = Run({"program", Path("image.hex"), "--otp", "--fresh"});
        ASSERT_EQ(first.exitCode, 0) << first.sErr;
        // The bytes are 0x40 + 0x101 + 0x20 = 64 + 257 + 32 = 353. The OTP area adds to the bytes
        // but not to the erased sectors, hence 2 and not 3.
        ASSERT_TRUE(Contains(first.sOut, "erased 2 sectors, programmed 353 bytes")) << first.sOut;
    }

    // The image's bytes as the flash holds them.
    void ExpectImageInFlash(const std::vector<Block>& blocks) {
        for (const Block& block : blocks) {
            const std::string flash = ReadBack(block.uiAddress, block.uiLength);
            for (uint32_t i = 0; i < block.uiLength; ++i) {
                // The expected value depends on the address alone, so data written to the wrong
                // place fails too. The cast keeps bytes from 0x80 up from comparing as negative
                // where char is signed.
                ASSERT_EQ(static_cast<uint8_t>(flash[i]), PatternByte(block.uiAddress + i))
                    << std::hex << block.uiAddress + i;
            }
        }
    }
};

TEST_F(TolflashSkipTest, WhatTheFlashHoldsAlreadyIsLeftOutAndTheRestIsLoaded) {
    struct Case {
        std::string name;
        std::vector<Block> image;
        std::vector<std::string> before;  // a load that changes the flash first
        std::vector<std::string> options;
        std::string summary;
    };
    // A sector is left out or reloaded as a whole: with one byte more in sector 1, all 258 of its
    // image bytes are programmed again, while sector 0 and the OTP area stay as they are. A byte
    // at 0x7FFF still belongs to sector 0, which gives 64 + 1 = 65.
    const Case cases[] = {
        {"the same image", kImage, {}, {}, "erased 0 sectors, programmed 0 bytes in"},
        {"a byte more in sector 1",
         {{0x100, 0x40}, {0x8003, 0x102}, {0xF0000010, 0x20}},
         {},
         {},
         "erased 1 sector, programmed 258 bytes in"},
        {"a byte at sector 0's last address",
         {{0x100, 0x40}, {0x7FFF, 1}, {0x8003, 0x101}, {0xF0000010, 0x20}},
         {},
         {},
         "erased 1 sector, programmed 65 bytes in"},
        {"a byte more in the OTP area",
         {{0x100, 0x40}, {0x8003, 0x101}, {0xF0000010, 0x21}},
         {},
         {},
         "erased 0 sectors, programmed 33 bytes in"},
        {"a byte in sector 0's unwritten tail",
         kImage,
         {"tail.hex"},
         {},
         "erased 1 sector, programmed 64 bytes in"},
        {"turned off", kImage, {}, {"--no-skip-unchanged"}, "erased 2 sectors, programmed 353 bytes in"},
    };
    // 0x7F00 lies in sector 0 but outside the image's 0x100 to 0x13F, so only a comparison that
    // covers the unwritten rest of the sector can notice it.
    m_directory.WriteFile("tail.hex", IntelHex({{0x7F00, 1}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting afresh keeps the changes of one case out of the counts of the next.
        ProgramFresh();
        for (const std::string& before : c.before) {
            ASSERT_EQ(Run({"program", Path(before), "--erase-selection", "selected"}).exitCode, 0);
        }
        m_directory.WriteFile("case.hex", IntelHex(c.image));
        std::vector<std::string> arguments = {"program", Path("case.hex"), "--otp"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.sErr;
        EXPECT_TRUE(Contains(run.sOut, c.summary)) << run.sOut;
        // The message must appear exactly when skipping is on; the only option any case passes
        // turns it off.
        EXPECT_EQ(Contains(run.sOut, "unchanged, verified"), c.options.empty()) << run.sOut;
        ExpectImageInFlash(c.image);
        EXPECT_EQ(ReadBack(0x7F00, 1), "\xFF")
            << "the sector's unwritten tail is erased, as a load leaves it";
    }
}

TEST_F(TolflashSkipTest, ASecondLoadOfTheSameImageErasesAndProgramsNothing) {
    ProgramFresh();
    const ToolRun second =
        Run({"program", Path("image.hex"), "--otp", "--json", "--trace", Path("trace.log")});
    ASSERT_EQ(second.exitCode, 0) << second.sErr;
    const nlohmann::json result = nlohmann::json::parse(second.sOut);
    EXPECT_EQ(result.at("erasedSectors"), 0);
    EXPECT_EQ(result.at("bytes"), 0);
    // The two flash sectors and the OTP area each count as one.
    EXPECT_EQ(result.at("unchangedSectors"), 3);
    EXPECT_EQ(result.at("verified"), true);
    ExpectImageInFlash(kImage);
    const std::string trace = ReadWholeFile(Path("trace.log"));
    const std::string initialisation = "[2] FlashTolvaric::InitializeDevice()\n";
    // Equal first and last positions mean at most one occurrence. They are also equal when the
    // text is absent, so the check after this one is needed as well.
    EXPECT_EQ(trace.find(initialisation), trace.rfind(initialisation))
        << "the three comparisons are one load, which initialises the target once";
    EXPECT_NE(trace.find(initialisation), std::string::npos);
}

}  // namespace
