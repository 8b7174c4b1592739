// Program loads as the summary reports them: every byte count, "programmed" and "verified" must match what a
// read-back of the flash shows, for sparse, unaligned, cross-bank, OTP and range loads; and the loads that
// would write nothing, or what the chip cannot take, are refused before the target is touched.
#include <cstdio>

#include "TolflashFixture.h"

namespace {

using cli_test::Block;
using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::kExamples;
using cli_test::ReadWholeFile;
using cli_test::ToolRun;

// Loads images into the simulated chip and holds the summary's byte counts against the flash
// contents. SummaryCount takes the number that follows a verb, so "programmed 128 bytes in" gives
// 128; a missing verb gives the largest possible value, which matches no expected count. The
// fixture gets the second opinion: it asks info for the chip's areas, reads back those an image
// touches and counts the bytes that are not erased. The remaining tests cover what a load leaves
// out, loads that are refused with no state file written, and the message of a failed
// verification.
unsigned long long SummaryCount(const std::string& summary, const std::string& verb) {
    const size_t at = summary.find(verb + " ");
    return at == std::string::npos ? ~0ull : std::stoull(summary.substr(at + verb.size() + 1));
}

class TolflashLoadTest : public cli_test::ToolFixture {
  protected:
    // The sectors and OTP areas of the chip, as `info --json` lists them: first and last address.
    std::vector<std::pair<uint32_t, uint32_t>> Areas(const std::string& chip) {
        const ToolRun info = Run({"info", "--chip", chip, "--json"});
        EXPECT_EQ(info.exitCode, 0) << info.sErr;
        std::vector<std::pair<uint32_t, uint32_t>> areas;
        const nlohmann::json description = nlohmann::json::parse(info.sOut);
        for (const auto& sector : description.at("sectors")) {
            const std::string range = sector.at("range");
            // A range reads like "0xF0200000-0xF023FFFF": ten characters, a hyphen at index 10,
            // then ten more from index 11. With base 16, stoul accepts the 0x prefix.
            areas.push_back({static_cast<uint32_t>(std::stoul(range.substr(0, 10), nullptr, 16)),
                             static_cast<uint32_t>(std::stoul(range.substr(11, 10), nullptr, 16))});
        }
        return areas;
    }

    // The bytes of the touched areas that differ from erased flash, read back by a run of their own.
    uint64_t ProgrammedBytes(const std::vector<Block>& blocks, const std::string& chip) {
        // A byte programmed as 0xFF looks just like an erased one, so the count equals the bytes
        // loaded only for images without 0xFF.
        uint64_t programmed = 0;
        for (const auto& [first, last] : Areas(chip)) {
            bool touched = false;
            for (const Block& block : blocks) {
                // Both intervals include their ends. The block at 0x17FFF0 with 0x40 bytes ends at
                // 0x18002F, so it touches the area that ends at 0x17FFFF and the one that starts
                // at 0x180000. A block must have at least one byte, or its end would fall before
                // its start.
                touched =
                    touched || (block.uiAddress <= last && block.uiAddress + block.uiLength - 1 >= first);
            }
            // Each read-back is a run of its own, so areas no block reaches are skipped.
            if (!touched) {
                continue;
            }
            // The whole area is read, not just the block, so that bytes written beside the image
            // would show up in the count.
            for (const char byte : ReadBack(first, last - first + 1, chip)) {
                // Where char is signed, an erased byte is -1 and would not equal 0xFF without the
                // cast.
                programmed += static_cast<uint8_t>(byte) != 0xFF ? 1 : 0;
            }
        }
        return programmed;
    }
};

TEST_F(TolflashLoadTest, TheSummaryCountsExactlyTheBytesTheFlashHoldsAfterwards) {
    struct Case {
        std::string name;
        std::vector<Block> blocks;
        std::vector<std::string> options;
        unsigned long long expected;
    };
    // The expected counts follow from the blocks: "sparse" is 0x40 + 0x20 + 0x13 = 0x73. In "two
    // ranges" the image covers 0x7F80 to 0x807F, of which 0x7F80-0x7F8F and 0x8000-0x800F remain,
    // 0x10 bytes each. The OTP cases share one image and differ by the 0x20 bytes that --otp adds.
    const Case cases[] = {
        {"sparse", {{0x100, 0x40}, {0x9000, 0x20}, {0x20004, 0x13}}, {}, 0x73},
        {"unaligned", {{0x8003, 0x101}}, {}, 0x101},
        {"across banks", {{0x17FFF0, 0x40}}, {}, 0x40},
        {"data flash", {{0xF0200000, 0x100}}, {"--verify-setting", "full"}, 0x100},
        {"OTP skipped", {{0x0, 0x10}, {0xF0000010, 0x20}}, {}, 0x10},
        {"OTP programmed", {{0x0, 0x10}, {0xF0000010, 0x20}}, {"--otp"}, 0x30},
        {"range", {{0x7F80, 0xF0}}, {"--range", "0x0-0x7FFF"}, 0x80},
        {"two ranges", {{0x7F80, 0x100}}, {"--range", "0x7F00-0x7F8F", "--range", "0x8000-0x800F"}, 0x20},
        {"little-endian chip", {{0x10002, 0x25}}, {"--chip", "tv5702-r4le"}, 0x25},
    };
    for (const Case& c : cases) {
        m_directory.WriteFile("image.hex", IntelHex(c.blocks));
        // --fresh keeps the bytes of the previous case out of this one's count.
        std::vector<std::string> arguments = {"program", Path("image.hex"), "--fresh", "--json"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.sOut << run.sErr;
        const nlohmann::json result = nlohmann::json::parse(run.sOut);
        const std::string summary = result.at("summary");
        EXPECT_EQ(SummaryCount(summary, "programmed"), c.expected) << c.name << ": " << summary;
        EXPECT_EQ(result.at("bytes").get<unsigned long long>(), c.expected) << c.name;
        EXPECT_TRUE(Contains(summary, ", verified")) << c.name << ": " << summary;
        // The read-back has to name the chip that was programmed. The size is tested first because
        // most cases have no options, and the name is compared because --verify-setting also comes
        // as a pair.
        const std::string chip =
            c.options.size() == 2 && c.options[0] == "--chip" ? c.options[1] : "tv5701-r4be";
        EXPECT_EQ(ProgrammedBytes(c.blocks, chip), c.expected) << c.name;
    }
}

TEST_F(TolflashLoadTest, TheSummaryTellsWhatTheRangesAndTheOtpOptionLeftOut) {
    // The image has 240 bytes. From 0x7F80 to the end of the range at 0x7FFF there is room for
    // 128, which leaves 112, or 0x70, from 0x8000 on.
    const ToolRun range =
        Run({"program", kExamples + "blinky.bin", "--base", "0x7F80", "--range", "0x0-0x7FFF", "--fresh"});
    ASSERT_EQ(range.exitCode, 0) << range.sErr;
    EXPECT_TRUE(Contains(range.sOut, "programmed 128 bytes in")) << range.sOut;
    EXPECT_TRUE(Contains(range.sOut, ", 112 image bytes outside the ranges left out")) << range.sOut;
    EXPECT_EQ(ReadBack(0x8000, 0x70), std::string(0x70, '\xFF'));

    m_directory.WriteFile("otp.hex", IntelHex({{0x0, 0x10}, {0xF0000010, 0x20}}));
    const ToolRun otp = Run({"program", Path("otp.hex"), "--fresh"});
    ASSERT_EQ(otp.exitCode, 0) << otp.sErr;
    EXPECT_TRUE(Contains(otp.sOut, "programmed 16 bytes in")) << otp.sOut;
    EXPECT_TRUE(Contains(otp.sOut, ", 32 bytes of OTP data skipped (--otp programs them)")) << otp.sOut;
    // The skipped OTP bytes must still read as erased, whatever the summary says.
    EXPECT_EQ(ReadBack(0xF0000010, 0x20), std::string(0x20, '\xFF'));
}

TEST_F(TolflashLoadTest, ALoadThatWouldWriteOrCompareNothingIsRefusedUntouched) {
    m_directory.WriteFile("otp-only.hex", IntelHex({{0xF0000000, 0x20}}));
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // Exit code 2 stands for a request that makes no sense as given, 3 for an image file that
    // cannot be used.
    const Case cases[] = {
        {{"program", kExamples + "blinky.bin", "--base", "0x9000", "--range", "0x0-0x7FFF"},
         2,
         "leave out every byte of the image"},
        {{"program", kExamples + "blinky.hex", "--set", "FlashRangeToggle=1", "--set",
          "FlashRangeAddr=0x0-0xZZ"},
         2,
         "FlashRangeAddr: '0xZZ' is not a number"},
        {{"program", kExamples + "blinky.hex", "--set", "FlashRangeToggle=1"}, 2, "needs at least one"},
        {{"program", Path("otp-only.hex")}, 2, "the image holds only OTP data"},
        {{"verify", kExamples + "blinky.hex", "--verify-setting", "none"}, 2, "would compare nothing"},
        {{"program", "/bin/true"}, 3, "/bin/true: "},
        {{"program", kExamples + "blinky.elf", "--chip", "tv5702-r4le"},
         3,
         "blinky.elf: the ELF file holds big-endian data, but the chip tv5702-r4le stores data "
         "little-endian"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--fresh");
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << "\n" << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, c.message)) << run.sErr;
        // Nothing else in this test creates the state file, so finding one means that a refused
        // command got as far as writing it.
        EXPECT_FALSE(boost::filesystem::exists(State())) << c.message << ": the state file was written";
    }
}

TEST_F(TolflashLoadTest, ForceLoadsAnElfOfTheOtherByteOrder) {
    // This is the combination refused above, with --force added.
    const ToolRun forced =
        Run({"program", kExamples + "blinky.elf", "--chip", "tv5702-r4le", "--force", "--fresh"});
    ASSERT_EQ(forced.exitCode, 0) << forced.sErr;
    // The bytes must arrive in the file's own order; --force lifts the refusal and swaps nothing.
    EXPECT_EQ(ReadBack(0, 240, "tv5702-r4le"), ReadWholeFile(kExamples + "blinky.bin"));
}

TEST_F(TolflashLoadTest, AFailedVerificationNamesTheFirstByteThatDiffers) {
    ASSERT_EQ(Run({"program", kExamples + "blinky.hex", "--fresh"}).exitCode, 0);
    std::string image = ReadWholeFile(kExamples + "blinky.bin");
    // Flipping one bit guarantees a difference whatever value the byte has.
    image[0x25] = static_cast<char>(image[0x25] ^ 0x10);
    m_directory.WriteFile("changed.bin", image);
    // No --fresh here: the comparison needs the flash contents left by the load above. A raw
    // binary carries no addresses, hence --base.
    const ToolRun run = Run({"verify", Path("changed.bin"), "--base", "0"});
    EXPECT_EQ(run.exitCode, 4) << run.sErr;
    const std::string expected = cli_test::ReadWholeFile(kExamples + "blinky.bin");
    char text[128];
    // The flash still holds the original byte and the image the changed one. The casts keep a byte
    // above 0x7F from being sign-extended and printed with more than two digits.
    std::snprintf(text, sizeof text,
                  "the first byte that differs is at 0x00000025: the flash holds 0x%02X, the "
                  "image 0x%02X",
                  static_cast<uint8_t>(expected[0x25]), static_cast<uint8_t>(image[0x25]));
    EXPECT_TRUE(Contains(run.sErr, "Flash verification failed; " + std::string(text))) << run.sErr;
    EXPECT_TRUE(Contains(run.sOut, "Verifying: stopped after")) << run.sOut;
    EXPECT_FALSE(Contains(run.sOut, "done")) << "no line says the failed verification is done\n" << run.sOut;
}

}  // namespace
