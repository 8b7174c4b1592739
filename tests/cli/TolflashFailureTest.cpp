// What tolflash says when the board fails an operation, over tolsim serving the simulated chip: the sector
// whose erase failed, a progress phase that failed shown as stopped (never done), and a hint when the core
// given with --core cannot be the board's.
#include "GdbSessionFixture.h"

namespace {

using cli_test::Contains;
using cli_test::kExamples;
using cli_test::ToolRun;

class TolflashFailureTest : public cli_test::ToolFixture {
  protected:
    // tolsim serving the default chip from erased flash, with the erase and programming of sector 0:1
    // failing.
    void SetUp() override {
        m_pTolsim = std::make_unique<cli_test::ListeningProcess>(
            cli_test::TolsimBinary(),
            std::vector<std::string>{"--state", Path("served.state"), "--fresh", "--gdb", "127.0.0.1:0",
                                     "--quiet", "--fail-sector", "0x8000"},
            "listening on ");
        ASSERT_FALSE(m_pTolsim->Address().empty()) << "tolsim did not start";
    }
    ToolRun RunServed(std::vector<std::string> arguments, const std::string& core = "r4be") {
        arguments.insert(arguments.end(), {"--gdb", m_pTolsim->Address(), "--core", core});
        return cli_test::RunTolflash(arguments, m_directory.Path());
    }

    std::unique_ptr<cli_test::ListeningProcess> m_pTolsim;
};

TEST_F(TolflashFailureTest, AFailedEraseInsideAProgramLoadNamesItsSector) {
    const std::string bin = kExamples + "blinky.bin";
    const std::string sector = "failed to erase sector (bank 0, sector 1: 0x00008000-0x0000FFFF)";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        // One block over sectors 0 and 1: the second erase of its write fails.
        {{"program", bin, "--base", "0x7FC0"},
         "programming 0xF0 bytes at 0x00007FC0: Algorithm indicated it " + sector},
        // The third block meets sector 0, which the first erased, and sector 1: the first erase of its write
        // fails.
        {{"program", bin, "--base", "0x7F90", "--block-size", "0x30"},
         "programming 0x30 bytes at 0x00007FE0: Algorithm indicated it " + sector},
        // The erase of the selected sectors names its sector itself.
        {{"program", bin, "--base", "0x7FC0", "--erase-selection", "selected", "--sectors", "0:0-1"},
         "programming 0xF0 bytes at 0x00007FC0: Algorithm indicated it failed to erase bank 0, sector 1\n"},
        {{"erase", "--sectors", "0:0-2"}, "Erase: Algorithm indicated it failed to erase bank 0, sector 1\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunServed(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, "tolflash: error: " + c.message)) << run.sErr;
        EXPECT_FALSE(Contains(run.sErr, "--core")) << run.sErr;
        // The phase that failed is shown as stopped, and so is the plug-in's erase phase inside it.
        EXPECT_FALSE(Contains(run.sOut, "Erasing Flash: done")) << run.sOut;
        EXPECT_FALSE(Contains(run.sOut, "Programming: done")) << run.sOut;
        EXPECT_TRUE(Contains(run.sOut, ": stopped after ")) << run.sOut;
    }
    const ToolRun erase = RunServed({"erase", "--sectors", "0:0-2"});
    EXPECT_TRUE(Contains(erase.sOut, "  Erasing Bank 0, Sector 1 (33%)\nErasing Flash: stopped after "))
        << erase.sOut;
}

TEST_F(TolflashFailureTest, AlgorithmsFaultingFromTheStartHintAtTheCoreGiven) {
    const std::string hint =
        "; the algorithms fault from the start: the core may not be the one given with --core (m3)\n";
    const ToolRun program = RunServed({"program", kExamples + "blinky.bin", "--base", "0x20000"}, "m3");
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_TRUE(Contains(program.sErr, hint)) << program.sErr;
    const ToolRun erase = RunServed({"erase", "--sectors", "0:3"}, "m3");
    EXPECT_EQ(erase.exitCode, 1);
    EXPECT_TRUE(Contains(erase.sErr, "tolflash: error: Erase: Target stopped at PC ")) << erase.sErr;
    EXPECT_TRUE(Contains(erase.sErr, hint)) << erase.sErr;

    // The right core programs the board.
    const ToolRun right = RunServed({"program", kExamples + "blinky.bin", "--base", "0x20000"});
    EXPECT_EQ(right.exitCode, 0) << right.sErr;
    EXPECT_TRUE(Contains(right.sOut, "programmed 240 bytes")) << right.sOut;
}

}  // namespace
