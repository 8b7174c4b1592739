// Correction bytes: a load with automatic ECC hands the plug-in whole 8-byte units, so that the chip programs
// each unit's correction byte once, from all of its data; and a load leaves a sector out only when its
// correction area holds what the load would leave there too.
#include "TolflashFixture.h"

namespace {

using cli_test::Block;
using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::ToolRun;

class TolflashEccTest : public cli_test::ToolFixture {
  protected:
    // Expects `blocks` in the flash with their pattern, and erased bytes around them up to whole units.
    void ExpectUnits(const std::vector<Block>& blocks) {
        for (const Block& block : blocks) {
            const uint32_t start = block.uiAddress / 8 * 8;
            const uint32_t end = (block.uiAddress + block.uiLength + 7) / 8 * 8;
            const std::string flash = ReadBack(start, end - start);
            for (uint32_t address = start; address < end; ++address) {
                const bool image = std::any_of(blocks.begin(), blocks.end(), [&](const Block& b) {
                    return address >= b.uiAddress && address < b.uiAddress + b.uiLength;
                });
                ASSERT_EQ(static_cast<uint8_t>(flash[address - start]),
                          image ? cli_test::PatternByte(address) : 0xFF)
                    << std::hex << address;
            }
            ExpectCorrectionOfData(start, end - start);
        }
    }
};

TEST_F(TolflashEccTest, WithAutomaticEccPiecesThatShareAUnitAreProgrammedAsOne) {
    struct Case {
        std::string name;
        std::vector<Block> image;
        std::vector<std::string> options;
        std::vector<Block> programmed;  // what the plug-in is handed
    };
    const Case cases[] = {
        {"bytes 0-4 and 7 of a unit", {{0x0, 5}, {0x7, 1}}, {}, {{0x0, 8}}},
        {"a piece reaching into the unit of the next", {{0x103, 6}, {0x10C, 2}}, {}, {{0x100, 0x10}}},
        {"apart by more than a unit", {{0x103, 2}, {0x118, 1}}, {}, {{0x100, 8}, {0x118, 8}}},
        {"a block size that is no whole number of units",
         {{0x200, 0x18}},
         {"--block-size", "12"},
         {{0x200, 8}, {0x208, 8}, {0x210, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_directory.WriteFile("image.hex", IntelHex(c.image));
        std::vector<std::string> arguments = {"program",    Path("image.hex"), "--fresh",
                                              "--auto-ecc", "--trace",         Path(c.name + ".log")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.sErr;
        uint32_t imageBytes = 0;
        for (const Block& block : c.image) {
            imageBytes += block.uiLength;
        }
        EXPECT_TRUE(
            Contains(run.sOut, "erased 1 sector, programmed " + std::to_string(imageBytes) + " bytes"))
            << "the filling is not counted\n"
            << run.sOut;
        cli_test::ExpectProgrammedBlocks(Path(c.name + ".log"), c.programmed);
        ExpectUnits(c.image);
    }
}

TEST_F(TolflashEccTest, AUnitInASectorTheLoadDoesNotEraseIsFilledWithWhatTheFlashHolds) {
    // The unit's lower word programmed without automatic ECC leaves its correction byte erased.
    m_directory.WriteFile("low.hex", IntelHex({{0x8000, 4}}));
    ASSERT_EQ(Run({"program", Path("low.hex"), "--fresh"}).exitCode, 0);
    m_directory.WriteFile("high.hex", IntelHex({{0x8005, 3}}));
    const ToolRun run = Run({"program", Path("high.hex"), "--auto-ecc", "--erase-selection", "selected"});
    ASSERT_EQ(run.exitCode, 0) << run.sErr;
    EXPECT_TRUE(Contains(run.sOut, "erased 0 sectors, programmed 3 bytes")) << run.sOut;
    ExpectUnits({{0x8000, 4}, {0x8005, 3}});
}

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
