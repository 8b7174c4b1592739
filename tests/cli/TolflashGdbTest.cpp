// tolflash over the GDB remote protocol: every command through --gdb to the simulated chip served by tolsim
// leaves exactly the flash that the same commands leave on the simulated chip driven directly; and the
// settings of a board and of the simulated chip are not mixed.
#include <chrono>

#include "TolflashFixture.h"
#include "remote/TcpStream.h"

namespace {

using cli_test::Block;
using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::kExamples;
using cli_test::ReadWholeFile;
using cli_test::ToolRun;

// tolsim is built beside tolflash.
std::string TolsimBinary() {
    const std::string tolflash = TOLFLASH_BINARY;
    return tolflash.substr(0, tolflash.rfind('/') + 1) + "tolsim";
}

struct ChipCase {
    const char* chip;
    const char* core;
};

class TolflashGdbTest : public cli_test::ToolFixture, public ::testing::WithParamInterface<ChipCase> {
  protected:
    std::string Direct() const { return Path("direct.state"); }
    std::string Served() const { return Path("served.state"); }

    // The command on the simulated chip, directly.
    ToolRun RunDirect(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--chip", GetParam().chip, "--state", Direct()});
        return cli_test::RunTolflash(arguments, m_directory.Path());
    }

    // A refused command may have ended before it connected: a client that comes and goes ends tolsim --once
    // then (and finds it gone when the command was its client).
    static void EndUnservedServer(const std::string& address) {
        try {
            remote::ConnectTcp(*remote::ParseServerAddress(address), std::chrono::seconds(5));
        } catch (const hostkit::PortError&) {
            // tolsim served the command and is gone already.
        }
    }

    // The command through the GDB remote protocol to tolsim serving the chip (one client, then it saves the
    // flash in its state file and ends).
    ToolRun RunServed(std::vector<std::string> arguments, bool giveCore = true) {
        test_support::BackgroundProcess server(
            TolsimBinary(),
            {"--chip", GetParam().chip, "--state", Served(), "--gdb", "127.0.0.1:0", "--once", "--quiet"});
        const std::string line = server.WaitForLine("listening on ");
        EXPECT_FALSE(line.empty()) << "tolsim did not start";
        const std::string address = line.substr(line.rfind(' ') + 1);
        arguments.insert(arguments.end(), {"--gdb", address});
        if (giveCore) {
            arguments.insert(arguments.end(), {"--core", GetParam().core});
        }
        const ToolRun run = cli_test::RunTolflash(arguments, m_directory.Path());
        if (run.exitCode == 2) {
            EndUnservedServer(address);
        }
        const test_support::ProcessEnd end = server.Finish();
        EXPECT_EQ(end.exitCode, 0) << end.sErr;
        return run;
    }

    // The same command both ways; both must give the same exit code, and the flash must be the same after.
    void Both(const std::vector<std::string>& arguments, int exitCode = 0, bool giveCore = true) {
        const ToolRun direct = RunDirect(arguments);
        const ToolRun served = RunServed(arguments, giveCore);
        EXPECT_EQ(direct.exitCode, exitCode) << arguments[0] << "\n" << direct.sErr;
        EXPECT_EQ(served.exitCode, exitCode) << arguments[0] << "\n" << served.sOut << served.sErr;
        EXPECT_TRUE(ReadWholeFile(Direct()) == ReadWholeFile(Served()))
            << arguments[0] << ": the flash differs";
    }
};

TEST_P(TolflashGdbTest, EveryCommandLeavesTheFlashTheDirectChipLeaves) {
    m_directory.WriteFile("sparse.hex",
                          IntelHex({{0x100, 0x40}, {0x8003, 0x101}, {0x17FFF0, 0x40}, {0xF0200000, 0x300}}));
    const std::string elfForce = GetParam().core == std::string("r4le") ? "--force" : "--no-force";
    Both({"erase"});  // neither state file exists yet: both start from a new chip
    Both({"program", kExamples + "blinky.elf", elfForce});
    Both({"program", Path("sparse.hex"), "--verify-setting", "full"});
    // tolsim offers hardware breakpoints, so the runs above end at Z1 breakpoints; software ones, which a
    // server without hwbreak+ gets, program the same again.
    const ToolRun software =
        RunServed({"program", Path("sparse.hex"), "--gdb-breakpoints", "sw", "--no-skip-unchanged"});
    EXPECT_EQ(software.exitCode, 0) << software.sErr;
    EXPECT_TRUE(ReadWholeFile(Direct()) == ReadWholeFile(Served()))
        << "software breakpoints: the flash differs";
    // Two pieces in one correction unit, and the sector's other data kept, with automatic ECC.
    m_directory.WriteFile("units.hex", IntelHex({{0x0, 5}, {0x7, 1}}));
    Both({"program", Path("units.hex"), "--auto-ecc", "--keep-unwritten"});
    Both({"verify", Path("sparse.hex")});
    Both({"blank-check", "--sectors", "0:1"}, 4);
    Both({"erase", "--sectors", "0:1,7:0"});
    Both({"blank-check", "--sectors", "0:1,7:0"});
    Both({"program", kExamples + "blinky.bin", "--base", "0x7F80", "--range", "0x0-0x7FFF"});
    Both({"profile", "--sectors", "0:2"});
    const ToolRun info = RunServed({"info"});
    EXPECT_EQ(info.exitCode, 0) << info.sErr;
    EXPECT_TRUE(Contains(info.sOut, "Target:         gdb:127.0.0.1:")) << info.sOut;
    const ToolRun read = RunServed({"read", "0x7F80", "0x80", Path("served.bin")});
    ASSERT_EQ(read.exitCode, 0) << read.sErr;
    EXPECT_EQ(ReadWholeFile(Path("served.bin")), ReadWholeFile(kExamples + "blinky.bin").substr(0, 0x80));

    // tolsim tells its core and byte order: without --core a load leaves what it leaves on the direct chip,
    // and info names the chip's core.
    Both({"program", kExamples + "blinky.bin", "--base", "0x20000"}, 0, false);
    const ToolRun direct = RunDirect({"info"});
    const ToolRun told = RunServed({"info"}, false);
    EXPECT_EQ(told.exitCode, 0) << told.sErr;
    const auto line = [](const std::string& text, const std::string& key) {
        const size_t at = text.find(key);
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_FALSE(line(direct.sOut, "Library:").empty()) << direct.sOut;
    EXPECT_EQ(line(told.sOut, "Library:"), line(direct.sOut, "Library:")) << told.sOut;
}

// Each block costs the plug-in a few algorithm runs, and each run round trips over the link: a load over a
// GDB server hands blocks of up to 1 MiB, and joins blocks of an erased sector across gaps that the direct
// chip leaves apart (1 KiB there), leaving the flash as the direct chip's blocks of 64 KiB do.
TEST_P(TolflashGdbTest, OverTheLinkALoadHandsFewerLargerBlocksAndLeavesTheSameFlash) {
    m_directory.WriteFile("image.hex", IntelHex({{0x100, 16}, {0x2100, 16}, {0x20000, 0x30000}}));
    ASSERT_EQ(RunDirect({"program", Path("image.hex"), "--trace", Path("direct.log")}).exitCode, 0);
    cli_test::ExpectProgrammedBlocks(
        Path("direct.log"),
        {{0x100, 16}, {0x2100, 16}, {0x20000, 0x10000}, {0x30000, 0x10000}, {0x40000, 0x10000}});
    const ToolRun served = RunServed({"program", Path("image.hex"), "--trace", Path("served.log")});
    ASSERT_EQ(served.exitCode, 0) << served.sErr;
    EXPECT_TRUE(Contains(served.sOut, "programmed 196640 bytes")) << "the filling is not counted\n"
                                                                  << served.sOut;
    cli_test::ExpectProgrammedBlocks(Path("served.log"), {{0x100, 0x2010}, {0x20000, 0x30000}});
    EXPECT_TRUE(ReadWholeFile(Direct()) == ReadWholeFile(Served())) << "the flash differs";
}

TEST_P(TolflashGdbTest, ResetsAfterProgrammingAndOnItsOwn) {
    struct Case {
        std::vector<std::string> arguments;
        bool served;
        std::string summary;
    };
    const Case cases[] = {
        {{"program", kExamples + "blinky.bin", "--base", "0x20000"}, false, "verified\n"},
        {{"program", kExamples + "blinky.bin", "--base", "0x20000", "--reset", "halt"},
         false,
         "verified, target reset and halted\n"},
        {{"program", kExamples + "blinky.bin", "--base", "0x40000"},
         true,
         "verified, target reset and halted\n"},
        {{"program", kExamples + "blinky.bin", "--base", "0x60000", "--reset", "run"},
         true,
         "verified, target reset and running\n"},
        {{"reset"}, true, "target reset and halted\n"},
        // The simulated chip's core runs only for a debugger: reset to run, it stays halted.
        {{"reset", "--reset", "run"},
         false,
         "target reset; its core stays halted (a simulated core runs only for a debugger)\n"},
        {{"program", kExamples + "blinky.bin", "--base", "0x20000", "--reset", "run"},
         false,
         "verified, target reset; its core stays halted"},
    };
    for (const Case& c : cases) {
        const ToolRun run = c.served ? RunServed(c.arguments) : RunDirect(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.sErr;
        EXPECT_TRUE(Contains(run.sOut, c.summary)) << run.sOut;
    }
    const ToolRun wrong = RunDirect({"reset", "--reset", "later"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(Contains(wrong.sErr, "--reset: expected run, halt or none, not 'later'")) << wrong.sErr;
}

INSTANTIATE_TEST_SUITE_P(Chips, TolflashGdbTest,
                         ::testing::Values(ChipCase{"tv5701-r4be", "r4be"}, ChipCase{"tv5702-r4le", "r4le"},
                                           ChipCase{"tv5703-m3be", "m3"}),
                         [](const ::testing::TestParamInfo<ChipCase>& info) {
                             return std::string(info.param.core);
                         });

class TolflashBoardSettingsTest : public cli_test::ToolFixture {};

TEST_F(TolflashBoardSettingsTest, BoardAndChipSettingsAreNotMixedAndAnAbsentServerIsNamed) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"info", "--gdb", "127.0.0.1:1", "--chip", "tv5701-r4be"}, 2, "--chip is for the simulated chip"},
        {{"info", "--core", "r4be"}, 2, "--core is for a board behind a GDB server"},
        {{"info", "--gdb", "localhost"}, 2, "--gdb: expected HOST:PORT"},
        {{"info", "--gdb", "127.0.0.1:1", "--gdb-server", "gdbserver"}, 2, "--gdb-server: expected openocd"},
        {{"info", "--gdb", "127.0.0.1:1"},
         1,
         "cannot connect to 127.0.0.1:1: Connection refused (no GDB server listens there, or another "
         "debugger "
         "holds it)"},
        {{"info", "--gdb", "127.0.0.1:1", "--gdb-server", "pyocd"},
         1,
         "another debugger holds it; pyOCD ends when its client detaches, unless it was started with "
         "--persist)"},
    };
    for (const Case& c : cases) {
        const ToolRun run = cli_test::RunTolflash(c.arguments, m_directory.Path());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << "\n" << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, c.message)) << run.sErr;
    }
}

}  // namespace
