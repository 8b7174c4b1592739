// Close blocks joined: a load that erases the sectors it touches hands blocks of one sector that lie close
// together to the plug-in as one, the gap written with 0xFF, and leaves the chip exactly as the load of the
// blocks one by one does.
#include "TolflashFixture.h"

namespace {

using cli_test::Block;
using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::ReadWholeFile;
using cli_test::ToolRun;

// Reads the flash through further tolflash runs on the same state file, so the image must be
// checked before another load replaces that state.
class TolflashJoinTest : public cli_test::ToolFixture {
  protected:
    // Expects the image's bytes in the flash, read back block by block.
    void ExpectImage(const std::vector<Block>& image) {
        for (const Block& block : image) {
            const std::string flash = ReadBack(block.uiAddress, block.uiLength);
            // A short read stops here, before the loop indexes past its end.
            ASSERT_EQ(flash.size(), block.uiLength);
            for (uint32_t i = 0; i < block.uiLength; ++i) {
                ASSERT_EQ(static_cast<uint8_t>(flash[i]), cli_test::PatternByte(block.uiAddress + i))
                    << std::hex << block.uiAddress + i;
            }
        }
    }
};

// Each case is loaded twice from a fresh chip, first with joining and then without. The first load
// is checked by its trace, its summary and its bytes, and the second gives the state that the
// first must equal.
TEST_F(TolflashJoinTest, AJoinedLoadLeavesTheChipAsTheLoadOfTheBlocksOneByOne) {
    struct Case {
        std::string name;
        std::vector<Block> image;
        std::vector<std::string> options;
        std::vector<Block> handed;  // the joined load's WriteData calls
    };
    // In the first case the block at 0x7FB ends at 0x802, so the gap up to 0xC02 is 0x400 bytes,
    // the bound itself, and stays open; the shorter gaps before it close into 0x100 to 0x802,
    // which is 0x702 bytes. In the block size case the joined span 0x100 to 0x244 is cut at 0x200,
    // leaving 0x100 and 0x44 bytes. With automatic ECC the 2 bytes at 0x103 grow to their unit
    // 0x100 to 0x107, and the gap up to 0x118 stays unfilled.
    const Case cases[] = {
        {"gaps inside a sector, the last one as long as the default bound",
         {{0x100, 16}, {0x140, 16}, {0x400, 5}, {0x7FB, 7}, {0xC02, 4}},
         {},
         {{0x100, 0x702}, {0xC02, 4}}},
        {"a gap across a sector end, and a block across one",
         {{0x7FE0, 8}, {0x8008, 8}, {0x17FF8, 16}, {0x18020, 4}},
         {},
         {{0x7FE0, 8}, {0x8008, 8}, {0x17FF8, 0x2C}}},
        {"a gap across the end of bank 0",
         {{0x17FFF0, 8}, {0x180004, 8}},
         {},
         {{0x17FFF0, 8}, {0x180004, 8}}},
        {"a gap across a data flash sector end",
         {{0xF0203FF0, 8}, {0xF0204008, 8}},
         {},
         {{0xF0203FF0, 8}, {0xF0204008, 8}}},
        {"joined blocks cut at the block size",
         {{0x100, 16}, {0x1F8, 16}, {0x240, 4}},
         {"--block-size", "0x100"},
         {{0x100, 0x100}, {0x200, 0x44}}},
        {"the image's own correction bytes, joined in the sector's correction area",
         {{0x100, 0x40}, {0x400020, 2}, {0x400030, 3}},
         {},
         {{0x100, 0x40}, {0x400020, 0x13}}},
        {"OTP, never joined",
         {{0xF0000010, 4}, {0xF0000040, 4}},
         {"--otp"},
         {{0xF0000010, 4}, {0xF0000040, 4}}},
        {"automatic ECC: whole units, no more",
         {{0x103, 2}, {0x118, 1}},
         {"--auto-ecc"},
         {{0x100, 8}, {0x118, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_directory.WriteFile("image.hex", IntelHex(c.image));
        std::vector<std::string> joined = {"program", Path("image.hex"), "--fresh", "--trace",
                                           Path("joined.log")};
        joined.insert(joined.end(), c.options.begin(), c.options.end());
        // The trace of the case before must not be read as this one's. In the first case there is
        // no file yet, which remove does not treat as an error.
        boost::filesystem::remove(Path("joined.log"));
        const ToolRun run = Run(joined);
        ASSERT_EQ(run.exitCode, 0) << run.sErr;
        // Counts the image's own bytes: 48 in the first case, though the blocks handed over span
        // 0x706.
        uint32_t imageBytes = 0;
        for (const Block& block : c.image) {
            imageBytes += block.uiLength;
        }
        EXPECT_TRUE(Contains(run.sOut, "programmed " + std::to_string(imageBytes) + " bytes"))
            << "the filling is not counted\n"
            << run.sOut;
        cli_test::ExpectProgrammedBlocks(Path("joined.log"), c.handed);
        ExpectImage(c.image);
        // Kept in memory because the second load writes the same state file.
        const std::string afterJoined = ReadWholeFile(State());

        // A gap of 0 turns joining off. The case's other options are repeated, so that joining is
        // the only difference between the loads.
        std::vector<std::string> oneByOne = {"program", Path("image.hex"), "--fresh", "--join-gap", "0"};
        oneByOne.insert(oneByOne.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(Run(oneByOne).exitCode, 0);
        // The state file holds all of the chip's flash: data, correction and OTP areas.
        EXPECT_TRUE(ReadWholeFile(State()) == afterJoined) << "the flash differs from the load one by one";
    }
}

// Only the planned number of blocks is compared here, as no load is carried out.
TEST_F(TolflashJoinTest, TheDryRunShowsTheJoinedBlocksAndNoJoiningWhereTheLoadDoesNotEraseWhatItTouches) {
    // Two pairs of 16-byte blocks: a gap of 0x30 in sector 0 and one of 0x3F0 in sector 1, both
    // below the default bound of 0x400.
    m_directory.WriteFile("image.hex", IntelHex({{0x100, 16}, {0x140, 16}, {0x9000, 16}, {0x9400, 16}}));
    struct Case {
        std::vector<std::string> options;
        std::string plan;
    };
    // The bound is exclusive: 0x31 closes the gap of 0x30 but not that of 0x3F0, which gives 3
    // blocks. The last three cases keep the default bound, and their 4 blocks come from the erase
    // and range options alone.
    const Case cases[] = {
        {{}, "write 64 bytes in 2 blocks"},
        {{"--join-gap", "0"}, "write 64 bytes in 4 blocks"},
        {{"--join-gap", "0x31"}, "write 64 bytes in 3 blocks"},
        {{"--keep-unwritten"}, "write 64 bytes in 4 blocks"},
        {{"--erase-selection", "selected", "--sectors", "0:*"}, "write 64 bytes in 4 blocks"},
        {{"--range", "0-0xFFFF"}, "write 64 bytes in 4 blocks"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"program", Path("image.hex"), "--fresh", "--dry-run"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.sErr;
        EXPECT_TRUE(Contains(run.sOut, c.plan)) << run.sOut;
    }
    // One byte more than 1 MiB, and without --dry-run, so a load that was accepted would write the
    // state file.
    const ToolRun tooLong = Run({"program", Path("image.hex"), "--join-gap", "0x100001"});
    EXPECT_EQ(tooLong.exitCode, 2);
    EXPECT_TRUE(Contains(tooLong.sErr, "--join-gap")) << tooLong.sErr;
    // The dry runs above use the same state path, so this also shows that none of them wrote it.
    EXPECT_FALSE(boost::filesystem::exists(State())) << "the refused load touched the chip";
}

}  // namespace
