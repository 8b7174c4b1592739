// What tolflash shows while it works: progress lines in a pipe with the real share done, the plug-in's erase
// progress over the sectors erased, the help with the real defaults, and a line at once when a board's link
// is slow to answer.
#include <regex>

#include "LoopbackListener.h"
#include "TolflashFixture.h"

namespace {

using cli_test::Contains;
using cli_test::RunTolflash;
using cli_test::ToolProcess;
using cli_test::ToolRun;

class TolflashDisplayTest : public cli_test::ToolFixture {};

// The percent of each "  Erasing Bank B, Sector S (P%)" line.
std::vector<int> ErasePercents(const std::string& output) {
    const std::regex line("\n  Erasing Bank [0-9]+, Sector [0-9]+ \\(([0-9]+)%\\)");
    std::vector<int> percents;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator();
         ++it) {
        percents.push_back(std::stoi((*it)[1]));
    }
    return percents;
}

TEST_F(TolflashDisplayTest, PipedProgressShowsTheShareReallyDone) {
    // 96 KiB in blocks of 32 KiB: a line as each quarter is passed, with the percent reached.
    m_directory.WriteFile("image.hex", cli_test::IntelHex({{0, 0x18000}}));
    const ToolRun program =
        Run({"program", Path("image.hex"), "--fresh", "--no-skip-unchanged", "--block-size", "0x8000"});
    ASSERT_EQ(program.exitCode, 0) << program.sErr;
    EXPECT_TRUE(
        Contains(program.sOut,
                 "Programming (96.0 KiB) ...\n  33% (32.0 KiB of 96.0 KiB)\n  66% (64.0 KiB of 96.0 KiB)\n"
                 "Programming: done in "))
        << program.sOut;

    // The plug-in counts its percent over every sector of the device; an erase of a part of it runs from 0.
    struct Case {
        const char* sectors;
        std::vector<int> percents;
    };
    const Case cases[] = {
        {"1:*", {0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91}},
        {"7:14-15", {0, 50}},
        {"0:0", {0}},
    };
    for (const Case& c : cases) {
        const ToolRun erase = Run({"erase", "--sectors", c.sectors});
        ASSERT_EQ(erase.exitCode, 0) << erase.sErr;
        EXPECT_EQ(ErasePercents(erase.sOut), c.percents) << erase.sOut;
    }
}

TEST_F(TolflashDisplayTest, TheHelpShowsTheRealDefaultsAndOnlyWhatTheCommandDoes) {
    const ToolRun program = RunTolflash({"program", "--help"}, m_directory.Path());
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_FALSE(Contains(program.sOut, "{false}")) << program.sOut;
    EXPECT_TRUE(
        std::regex_search(program.sOut, std::regex("\n  --skip-unchanged,--no-skip-unchanged *\n +leave "
                                                   "out [^\n]*\\(default on;")))
        << program.sOut;
    EXPECT_TRUE(Contains(program.sOut, "-q,--quiet,--no-quiet ")) << program.sOut;

    const ToolRun verify = RunTolflash({"verify", "--help"}, m_directory.Path());
    EXPECT_EQ(verify.exitCode, 0);
    EXPECT_TRUE(Contains(verify.sOut, "--verify-setting")) << verify.sOut;
    EXPECT_FALSE(Contains(verify.sOut, "program only")) << verify.sOut;
    EXPECT_FALSE(Contains(verify.sOut, "--skip-unchanged")) << verify.sOut;
}

// A server that takes the connection and never answers: the user is told at once what tolflash waits for.
TEST_F(TolflashDisplayTest, ASlowBoardIsAnnouncedBeforeItAnswers) {
    test_support::LoopbackListener silent;
    const std::string server = "127.0.0.1:" + std::to_string(silent.Port());

    ToolProcess run({"info", "--gdb", server, "--core", "r4be", "--gdb-timeout", "1"}, m_directory.Path());
    EXPECT_TRUE(run.WaitForOutput("connecting to the GDB server at " + server + " ...\n"));
    const ToolRun end = run.Finish();
    EXPECT_EQ(end.exitCode, 1) << end.sErr;
    EXPECT_EQ(end.sOut.find("connecting to the GDB server"), 0u) << end.sOut;
    EXPECT_TRUE(Contains(end.sErr, "did not answer within 1 s")) << end.sErr;
}

}  // namespace
