// GDB's own load programs the simulated chip: through tolflash gdb-proxy in front of tolsim, and directly
// against tolsim --flash-map; a load that fails shows the plug-in's error and the proxy goes on serving; and
// in front of QEMU's gdbstub, which has no flash for the proxy to serve, GDB behaves as without the proxy.
#include <regex>

#include "GdbSessionFixture.h"
#include "QemuGdbServer.h"
#include "remote/GdbRemoteClient.h"
#include "remote/TcpStream.h"

namespace {

using cli_test::Contains;
using cli_test::ListeningProcess;
using cli_test::Occurrences;
using test_support::ProcessEnd;

// The core registers that the algorithms use and GDB's load leaves alone (it sets only the PC).
const std::vector<std::string> kSetRegisters = {"set $r5 = 0x12345678", "set $sp = 0x08003000"};
const std::vector<std::string> kShowRegisters = {"maintenance flush register-cache",
                                                 "info registers r5 sp cpsr"};

class GdbProxyTest : public cli_test::GdbSessionFixture {
  protected:
    // Every section GDB compared matched, and there were some.
    static void ExpectSectionsMatched(const std::string& shown) {
        EXPECT_GE(Occurrences(shown, "Section "), 2u) << shown;
        EXPECT_EQ(Occurrences(shown, ": matched."), Occurrences(shown, "Section ")) << shown;
    }
    // The registers read before the load and after it, from the target (GDB's cache flushed), are the same.
    static void ExpectRegistersKept(const std::string& shown) {
        const std::regex cpsr("cpsr +(0x[0-9a-f]+)");
        std::vector<std::string> values;
        for (std::sregex_iterator it(shown.begin(), shown.end(), cpsr), end; it != end; ++it) {
            values.push_back((*it)[1].str());
        }
        ASSERT_EQ(values.size(), 2u) << shown;
        EXPECT_EQ(values[0], values[1]) << shown;
        EXPECT_EQ(Occurrences(shown, "r5             0x12345678"), 2u) << shown;
        EXPECT_EQ(Occurrences(shown, "sp             0x8003000"), 2u) << shown;
    }
};

struct Way {
    const char* pName;
    bool bProxy;  // through gdb-proxy, else tolsim --flash-map itself
};

class GdbLoadTest : public GdbProxyTest, public ::testing::WithParamInterface<Way> {};

TEST_P(GdbLoadTest, GdbsLoadProgramsTheImageAndLeavesTheCoreAsItWas) {
    const std::unique_ptr<ListeningProcess> tolsim =
        StartTolsim(GetParam().bProxy ? std::vector<std::string>{"--once"}
                                      : std::vector<std::string>{"--once", "--flash-map"});
    std::vector<std::string> commands = {GetParam().bProxy
                                             ? ThroughProxy(tolsim->Address(), {"--core", "r4be"})
                                             : "target remote " + tolsim->Address()};
    commands.insert(commands.end(), kSetRegisters.begin(), kSetRegisters.end());
    commands.insert(commands.end(), kShowRegisters.begin(), kShowRegisters.end());
    commands.insert(commands.end(), {"load", "compare-sections"});
    commands.insert(commands.end(), kShowRegisters.begin(), kShowRegisters.end());
    const ProcessEnd gdb = RunGdb(commands);
    const std::string shown = gdb.sOut + gdb.sErr;
    EXPECT_TRUE(Contains(shown, "Start address 0x0")) << shown;
    ExpectSectionsMatched(shown);
    ExpectRegistersKept(shown);
    const ProcessEnd end = tolsim->Finish();
    EXPECT_EQ(end.exitCode, 0) << end.sErr;
    EXPECT_EQ(ReadBack(0, static_cast<uint32_t>(ImageBytes().size())), ImageBytes());
}

INSTANTIATE_TEST_SUITE_P(Ways, GdbLoadTest,
                         ::testing::Values(Way{"ThroughTheProxy", true}, Way{"FromTolsimFlashMap", false}),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             return std::string(info.param.pName);
                         });

// A second load of the same image through the proxy compares its sector by signature and programs nothing
// again; each load's summary is shown on the proxy's standard error (tolsim --flash-map: TolsimFlashMapTest).
TEST_F(GdbProxyTest, ASecondIdenticalLoadProgramsNothingAndSaysSo) {
    const std::unique_ptr<ListeningProcess> tolsim = StartTolsim({"--once"});
    const ProcessEnd gdb =
        RunGdb({ThroughProxy(tolsim->Address(), {"--core", "r4be"}), "load", "load", "compare-sections"});
    ExpectSectionsMatched(gdb.sOut + gdb.sErr);
    EXPECT_EQ(tolsim->Finish().exitCode, 0);
    EXPECT_EQ(Occurrences(gdb.sErr, "Programming ("), 1u) << gdb.sErr;
    EXPECT_EQ(Occurrences(gdb.sErr, "erased 1 sector, programmed 240 bytes in "), 1u) << gdb.sErr;
    EXPECT_EQ(Occurrences(gdb.sErr, "erased 0 sectors, programmed 0 bytes in "), 1u) << gdb.sErr;
    EXPECT_EQ(Occurrences(gdb.sErr, ", 1 sector unchanged, verified"), 1u) << gdb.sErr;
    EXPECT_EQ(ReadBack(0, static_cast<uint32_t>(ImageBytes().size())), ImageBytes());
}

// The sector at 0x20000 fails: GDB shows the plug-in's error with its own, the flash there stays erased, and
// the next load works.
TEST_F(GdbProxyTest, AFailedLoadShowsThePlugInsErrorAndTheNextLoadWorks) {
    const std::unique_ptr<ListeningProcess> tolsim = StartTolsim({"--once", "--fail-sector", "0x20000"});
    const ProcessEnd gdb = RunGdb({ThroughProxy(tolsim->Address(), {"--core", "r4be"}),
                                   "load " + Elf() + " 0x20000", "load", "compare-sections"});
    const std::string shown = gdb.sOut + gdb.sErr;
    EXPECT_TRUE(
        Contains(shown,
                 "tolflash: error: GDB's load failed: programming 0xF0 bytes at 0x00020000: Algorithm "
                 "indicated it failed to erase sector"))
        << shown;
    EXPECT_TRUE(Contains(shown, "Error finishing flash operation")) << shown;
    ExpectSectionsMatched(shown);
    EXPECT_EQ(tolsim->Finish().exitCode, 0);
    EXPECT_EQ(ReadBack(0x20000, 0x100), std::string(0x100, '\xFF'));
    EXPECT_EQ(ReadBack(0, static_cast<uint32_t>(ImageBytes().size())), ImageBytes());
}

// A PLL settings file cut short fails GDB's load before anything is erased, with the plug-in's report.
TEST_F(GdbProxyTest, ALoadWithADamagedPllSettingsFileFailsBeforeTheFlashIsTouched) {
    const std::string tree = CopyTree("tolvaric/flash");
    const std::string pll = CutShort(tree, "FMzPLL/160.xml", 100);
    const std::unique_ptr<ListeningProcess> tolsim = StartTolsim({"--once"});
    const ProcessEnd gdb =
        RunGdb({ThroughProxy(tolsim->Address(), {"--core", "r4be", "--tree", tree}), "load"});
    const std::string shown = gdb.sOut + gdb.sErr;
    const std::string error = "Error parsing tolvaric flash configuration files: " + pll +
                              ": Fatal Error at (2, 62): unterminated comment";
    EXPECT_TRUE(Contains(shown, "plug-in error: " + error)) << shown;
    EXPECT_TRUE(Contains(shown, "tolflash: error: GDB's load failed: ")) << shown;
    EXPECT_TRUE(Contains(shown, "Error finishing flash operation")) << shown;
    EXPECT_EQ(tolsim->Finish().exitCode, 0);
    EXPECT_EQ(ReadBack(0, static_cast<uint32_t>(ImageBytes().size())),
              std::string(ImageBytes().size(), '\xFF'));
}

// Listening, the proxy serves one client after another, each over a connection of its own to the server:
// GDB, then a client that asks what GDB asks, interrupts a run and gets the server's console output.
TEST_F(GdbProxyTest, ServesOneClientAfterAnotherAndRelaysInterruptsAndConsoleOutput) {
    const std::unique_ptr<ListeningProcess> tolsim = StartTolsim({});
    ListeningProcess proxy(
        TOLFLASH_BINARY,
        {"gdb-proxy", "--gdb", tolsim->Address(), "--core", "r4be", "--listen", "127.0.0.1:0"},
        "listening for GDB on ");
    ASSERT_FALSE(proxy.Address().empty());
    const ProcessEnd gdb = RunGdb({"target remote " + proxy.Address(), "load", "compare-sections"});
    ExpectSectionsMatched(gdb.sOut + gdb.sErr);

    remote::GdbRemoteClient client(
        remote::ConnectTcp(*remote::ParseServerAddress(proxy.Address()), std::chrono::seconds(60)),
        std::chrono::seconds(60));
    EXPECT_TRUE(client.QuerySupported().bMemoryMap);
    client.StartNoAckMode();
    EXPECT_THROW(client.RunMonitorCommand("bogus"), hostkit::PortError);
    EXPECT_TRUE(Contains(client.TakeConsoleOutput(), "tolsim: unknown monitor command 'bogus'"));
    const uint8_t endlessLoop[] = {0xFE, 0xFF, 0xFF, 0xEA};  // b . (ARM code is little-endian also in BE8)
    client.WriteMemory(0x08001000, endlessLoop, sizeof endlessLoop);
    // The PC (register 15) in the big-endian chip's order on the wire.
    ASSERT_TRUE(client.WriteRegister({"pc", 15, 32, ""}, {0x08, 0x00, 0x10, 0x00}));
    client.Continue();
    EXPECT_FALSE(client.WaitForStop(std::chrono::milliseconds(200))) << "the loop runs";
    client.Interrupt();
    const std::optional<remote::StopReply> stop = client.WaitForStop(std::chrono::seconds(60));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->uiCode, 2u) << "SIGINT";
    client.Detach();

    const ProcessEnd ended = proxy.Stop();
    EXPECT_EQ(ended.exitCode, 0) << ended.sErr;
    EXPECT_EQ(Occurrences(ended.sOut, "GDB connected from 127.0.0.1:"), 2u) << ended.sOut;
    EXPECT_EQ(Occurrences(ended.sOut, "GDB disconnected\n"), 2u) << ended.sOut;
    EXPECT_EQ(tolsim->Stop().exitCode, 0);
    EXPECT_EQ(ReadBack(0, static_cast<uint32_t>(ImageBytes().size())), ImageBytes());
}

// QEMU has RAM where the chip has flash and no device the tree describes: the proxy passes everything on,
// and GDB loads, stops at breakpoints, steps and reads registers and memory as it does without the proxy.
TEST_F(GdbProxyTest, InFrontOfQemuGdbBehavesAsWithoutTheProxy) {
    if (!test_support::QemuGdbServer::Installed()) {
        GTEST_SKIP() << "qemu-system-arm is not installed (Debian package qemu-system-arm)";
    }
    const auto session = [&](bool proxied) {
        const test_support::QemuGdbServer qemu;
        const ProcessEnd gdb =
            RunGdb({proxied ? ThroughProxy(qemu.AddressText(), {"--gdb-server", "qemu"})
                            : "target remote " + qemu.AddressText(),
                    "load", "break BlinkyMain", "continue", "stepi", "stepi", "info registers", "x/8x 0x30",
                    "x/2x &g_uiPattern", "delete", "tbreak *0x44", "continue", "info registers pc sp lr"});
        std::string shown;
        for (size_t start = 0, end; start < gdb.sOut.size(); start = end + 1) {
            end = std::min(gdb.sOut.find('\n', start), gdb.sOut.size());
            const std::string line = gdb.sOut.substr(start, end - start);
            if (line.compare(0, 14, "Transfer rate:") != 0) {
                shown += line + "\n";
            }
        }
        return shown;
    };
    const std::string direct = session(false);
    EXPECT_TRUE(Contains(direct, "Breakpoint 1 at 0x34")) << direct;
    EXPECT_TRUE(Contains(direct, "\ncpsr ")) << direct;
    EXPECT_EQ(session(true), direct);
}

TEST_F(GdbProxyTest, RefusesWhatItCannotServeBeforeAnyGdbComes) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* pText;
    };
    const Case cases[] = {
        {{}, 2, "gdb-proxy: give the board's GDB server with --gdb HOST:PORT"},
        {{"--gdb", "127.0.0.1:1", "--stdio", "--listen", "127.0.0.1:0"},
         2,
         "--stdio and --listen exclude each other"},
        {{"--gdb", "127.0.0.1:1", "--listen", "nowhere"}, 2, "--listen: expected HOST:PORT"},
        {{"--gdb", "127.0.0.1:1", "--gdb-server", "other"}, 2, "--gdb-server: expected openocd"},
        {{"--gdb", "127.0.0.1:1", "--packet-timeout", "0"},
         2,
         "--packet-timeout: expected a number of seconds up to 3600, not '0'"},
        {{"--gdb", "127.0.0.1:1", "--chip", "tv5701-r4be"}, 2, "--chip"},
        {{"--gdb", "127.0.0.1:1", "--json"}, 2, "--json"},
        {{"--gdb", "127.0.0.1:1", "--stdio", "--plugin", "missing.so"}, 3, "missing.so"},
        {{"--gdb", "127.0.0.1:1", "--stdio"}, 1, "cannot connect to 127.0.0.1:1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"gdb-proxy"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const cli_test::ToolRun run = cli_test::RunTolflash(arguments, m_directory.Path());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.pText << "\n" << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, c.pText)) << run.sErr;
        EXPECT_EQ(run.sOut, "") << "standard output is GDB's alone";
    }
}

}  // namespace
