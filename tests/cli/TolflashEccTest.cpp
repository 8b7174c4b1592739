// Correction bytes: a load leaves a sector out only when its correction area holds what the load would leave
// there too.
#include "TolflashFixture.h"

namespace {

using cli_test::Block;
using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::ToolRun;

class TolflashEccTest : public cli_test::ToolFixture {};

TEST_F(TolflashEccTest, ASectorIsLeftOutOnlyWhenItsCorrectionAreaHoldsWhatTheLoadLeavesThere) {
    // Sector 0's data, and without automatic ECC the image's own correction bytes of two of its units.
    const std::vector<Block> data = {{0x100, 0x40}};
    const std::vector<Block> withCorrection = {{0x100, 0x40}, {0x400020, 2}};
    struct Case {
        std::string name;
        std::vector<Block> first;
        std::vector<Block> second;
        std::vector<std::string> options;  // of the second load
        std::string summary;
    };
    const Case cases[] = {
        {"the same correction bytes",
         withCorrection,
         withCorrection,
         {},
         "erased 0 sectors, programmed 0 bytes"},
        {"a correction byte more", withCorrection, {{0x100, 0x40}, {0x400020, 3}}, {}, "erased 1 sector"},
        {"correction bytes where the load leaves them erased", withCorrection, data, {}, "erased 1 sector"},
        {"automatic ECC after a load without it", data, data, {"--auto-ecc"}, "erased 1 sector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_directory.WriteFile("first.hex", IntelHex(c.first));
        ASSERT_EQ(Run({"program", Path("first.hex"), "--fresh"}).exitCode, 0);
        m_directory.WriteFile("second.hex", IntelHex(c.second));
        std::vector<std::string> arguments = {"program", Path("second.hex")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.sErr;
        EXPECT_TRUE(Contains(run.sOut, c.summary)) << run.sOut;
        // What the second load leaves, as a load that compares nothing leaves it.
        for (const Block& block : c.second) {
            const std::string flash = ReadBack(block.uiAddress, block.uiLength);
            for (uint32_t i = 0; i < block.uiLength; ++i) {
                ASSERT_EQ(static_cast<uint8_t>(flash[i]), cli_test::PatternByte(block.uiAddress + i))
                    << std::hex << block.uiAddress + i;
            }
        }
        if (c.options.empty()) {
            const std::string correction = ReadBack(0x400020, 8);
            for (uint32_t i = 0; i < 8; ++i) {
                const bool image = std::any_of(c.second.begin(), c.second.end(), [&](const Block& b) {
                    return 0x400020 + i >= b.uiAddress && 0x400020 + i < b.uiAddress + b.uiLength;
                });
                EXPECT_EQ(static_cast<uint8_t>(correction[i]),
                          image ? cli_test::PatternByte(0x400020 + i) : 0xFF)
                    << i;
            }
        } else {
            ExpectCorrectionOfData(0x100, 0x40);
        }
    }
}

}  // namespace
