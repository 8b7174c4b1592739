// --dry-run says per bank what program, erase and blank-check would do, and changes nothing: the state file
// stays byte for byte as it was, and a run without --dry-run then does what the dry run said.
#include "TolflashFixture.h"

namespace {

using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::ReadWholeFile;
using cli_test::ToolRun;

class TolflashDryRunTest : public cli_test::ToolFixture {};

TEST_F(TolflashDryRunTest, SaysPerBankWhatWouldBeDoneAndChangesNothing) {
    // The second piece runs from 0x17FFF0 to 0x18000F and so crosses from bank 0 into bank 1 at
    // 0x180000, 16 bytes on each side. Bank 0 thus gets 64 + 16 = 80 bytes in 2 blocks, and three
    // pieces become 4 blocks with 112 bytes in all.
    m_directory.WriteFile("sparse.hex", IntelHex({{0x100, 0x40}, {0x17FFF0, 0x20}, {0xF0200000, 0x10}}));
    // Creates the state file that the dry runs are compared against; they leave `--fresh` out and
    // so start from a programmed chip.
    ASSERT_EQ(Run({"program", Path("sparse.hex"), "--fresh"}).exitCode, 0);
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
        std::string summary;
    };
    // Sector sizes add up per bank: sectors 0 and 14 are 32768 + 131072 = 163840 bytes. The range
    // 0x7F00-0x8100 touches both sides of the sector border at 0x8000, so two whole sectors would
    // go.
    const Case cases[] = {
        {{"program", Path("sparse.hex")},
         {"  bank 0: erase sectors 0, 14 (163840 bytes); write 80 bytes in 2 blocks\n",
          "  bank 1: erase sector 0 (131072 bytes); write 16 bytes in 1 block\n",
          "  bank 7: erase sector 0 (16384 bytes); write 16 bytes in 1 block\n"},
         "dry run: would erase 4 sectors and write 112 bytes in 4 blocks; the target was not changed"},
        {{"erase", "--sectors", "0:1-2,7:3"},
         {"  bank 0: erase sectors 1, 2 (65536 bytes)\n", "  bank 7: erase sector 3 (16384 bytes)\n"},
         "dry run: would erase 3 sectors; the target was not changed"},
        {{"erase", "--range", "0x7F00-0x8100"},
         {"  bank 0: erase sectors 0, 1 (65536 bytes)\n"},
         "dry run: would erase 2 sectors; the target was not changed"},
        {{"blank-check", "--range", "0x100-0x1FF"},
         {"  bank 0: blank-check 0x00000100-0x000001FF\n"},
         "dry run: would blank-check 1 range; the target was not changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        // Read anew for each case, so a change is blamed on the command that made it.
        const std::string before = ReadWholeFile(State());
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--dry-run");
        const ToolRun run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.sErr;
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(Contains(run.sOut, line)) << line << "\n" << run.sOut;
        }
        EXPECT_TRUE(Contains(run.sOut, c.summary)) << run.sOut;
        EXPECT_TRUE(ReadWholeFile(State()) == before) << "the state file changed";
    }
    // The load the dry run described erases those four sectors.
    const ToolRun program = Run({"program", Path("sparse.hex"), "--no-skip-unchanged"});
    // These are the totals of the first dry run. The flash already holds this image, so the load
    // is told not to skip unchanged sectors; otherwise it could erase fewer than four.
    EXPECT_TRUE(Contains(program.sOut, "erased 4 sectors, programmed 112 bytes")) << program.sOut;
}

}  // namespace
