// tolflash against the GDB servers that stand in front of real boards, each played by a relay in front of
// tolsim that answers in that server's dialect (tolsim really runs the algorithms): info, blank-check,
// program, verify and read work against each with its preset, no run starts with "c ADDR", and a fault in
// the second algorithm run of a load ends it promptly, naming the fault.
#include <chrono>

#include "DialectRelay.h"
#include "GdbSessionFixture.h"

namespace {

using cli_test::Contains;
using cli_test::kExamples;
using cli_test::ReadWholeFile;
using cli_test::ToolRun;
using test_support::Dialect;

// PacketSize is hexadecimal in the GDB protocol: 4000 is 16384 bytes.
constexpr const char* kOpenOcdFeatures = "PacketSize=4000;qXfer:features:read+;QStartNoAckMode+";

struct ServerCase {
    const char* name;
    Dialect dialect;
    const char* preset;  // --gdb-server
    const char* chip;
    // When this is empty, `OnServer` leaves `--core` out altogether, as in the PyOcdBigEndianR4
    // row.
    const char* core;   // --core; empty: told by the server
    const char* fault;  // what a fault in a run is named
};

// Also the base of `OpenOcdM3` and `NoHardwareBreakpoints`, so a change here reaches those rows
// too.
Dialect OpenOcdR4() {
    Dialect dialect;
    dialect.sSupported = kOpenOcdFeatures;
    dialect.bFaultsRunOn = true;  // cortex_r4 has no vector catch
    return dialect;
}

// `bFaultsRunOn` stays true from `OpenOcdR4`, next to the vector catch command named here; the row
// that uses this dialect expects the fault to be told as a HardFault.
Dialect OpenOcdM3() {
    Dialect dialect = OpenOcdR4();
    dialect.bMProfile = true;
    dialect.bNarrowRegisters = true;
    dialect.sVectorCatchCommand = "cortex_m vector_catch hard_err";
    return dialect;
}

// The registers are little-endian for either profile, although the rows using this dialect run
// big-endian chips: register bytes and target memory then differ in order. Signal 11 is SIGSEGV,
// the name those rows expect for a fault.
Dialect PyOcd(bool mProfile) {
    Dialect dialect;
    dialect.sSupported = "PacketSize=4000;qXfer:features:read+;QStartNoAckMode+;vContSupported+";
    dialect.bLittleEndianRegisters = true;
    dialect.bMProfile = mProfile;
    dialect.bFaultSignal11 = true;
    dialect.vMonitorCommands = {{"reset", "reset run"}};
    return dialect;
}

// The minus in `qXfer:memory-map:read-` tells the client that this feature is not supported,
// unlike the entries ending in a plus.
Dialect JLink() {
    Dialect dialect;
    dialect.sSupported =
        "PacketSize=4000;qXfer:memory-map:read-;QStartNoAckMode+;hwbreak+;qXfer:features:read+";
    dialect.bFaultsRunOn = true;
    dialect.vMonitorCommands = {{"reset", "reset halt"}, {"halt", ""}, {"go", ""}};
    return dialect;
}

// Starts from the pyOCD dialect and keeps its register order and fault signal. The feature list is
// replaced: packets shrink to hexadecimal 400, 1024 bytes, and QStartNoAckMode is no longer
// offered. Clearing the monitor commands drops the inherited "reset" entry.
Dialect BlackMagicProbe() {
    Dialect dialect = PyOcd(true);
    dialect.sSupported = "PacketSize=400;qXfer:features:read+;vContSupported+";
    dialect.bProbeAttach = true;
    dialect.vMonitorCommands.clear();
    return dialect;
}

Dialect QemuGreeting() {
    Dialect dialect;
    dialect.sSupported = "PacketSize=4000;QStartNoAckMode+;qXfer:features:read+;vContSupported+";
    dialect.bStrayStop = true;
    return dialect;
}

// Faults run on here as in `OpenOcdR4`, and the breakpoints that would catch them are refused,
// which leaves the time-out to end a faulting run.
Dialect NoHardwareBreakpoints() {
    Dialect dialect = OpenOcdR4();
    dialect.bRefusesHardwareBreakpoints = true;
    return dialect;
}

// Each test gets its own tolsim with a fresh chip and its own relay, so tolflash talks to the
// relay and the relay to tolsim. The state file belongs to tolsim, so what one command programs is
// still there for the next command of the same test.
class TolflashDialectTest : public cli_test::ToolFixture, public ::testing::WithParamInterface<ServerCase> {
  protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // the relay is then given the address tolsim really got.
        m_pTolsim = std::make_unique<cli_test::ListeningProcess>(
            cli_test::TolsimBinary(),
            std::vector<std::string>{"--chip", GetParam().chip, "--state", State(), "--fresh", "--gdb",
                                     "127.0.0.1:0", "--quiet"},
            "listening on ");
        ASSERT_FALSE(m_pTolsim->Address().empty()) << "tolsim did not start";
        // The byte order is read from the chip's name: "tv5703-m3be" is big-endian, "tv5702-r4le"
        // is not. A new little-endian chip with "be" anywhere in its name would break this.
        const bool bigEndian = std::string(GetParam().chip).find("be") != std::string::npos;
        m_pRelay =
            std::make_unique<test_support::DialectRelay>(GetParam().dialect, m_pTolsim->Address(), bigEndian);
    }

    void TearDown() override {
        // `SetUp` returns before making the relay when tolsim gives no address, and googletest
        // still calls `TearDown` then, so the pointer may be null.
        if (m_pRelay) {
            EXPECT_FALSE(m_pRelay->SawContinueAddress()) << "a run started with c ADDR";
            EXPECT_EQ(m_pRelay->Failure(), "");
        }
    }

    // Runs one tolflash command through the relay, with the row's preset and core added after the
    // caller's arguments.
    ToolRun OnServer(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--gdb", m_pRelay->Address(), "--gdb-server", GetParam().preset});
        if (*GetParam().core != '\0') {
            arguments.insert(arguments.end(), {"--core", GetParam().core});
        }
        return cli_test::RunTolflash(arguments, m_directory.Path());
    }

    // Members are destroyed in reverse order, so the relay goes before the tolsim it forwards to;
    // keep the two in this order.
    std::unique_ptr<cli_test::ListeningProcess> m_pTolsim;
    std::unique_ptr<test_support::DialectRelay> m_pRelay;
};

// The order of the commands matters: the first blank-check needs the fresh chip, while verify,
// read and the second blank-check need what program left in the flash.
TEST_P(TolflashDialectTest, EveryCommandWorksAndAFaultIsNamedPromptly) {
    const ToolRun info = OnServer({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.sOut << info.sErr;
    EXPECT_TRUE(Contains(info.sOut, "Library:")) << info.sOut;
    const ToolRun blank = OnServer({"blank-check"});
    EXPECT_EQ(blank.exitCode, 0) << blank.sOut << blank.sErr;

    // A raw binary carries no addresses, so each load and verify has to give `--base`.
    const std::string image = kExamples + "blinky.bin";
    const ToolRun program = OnServer({"program", image, "--base", "0x20000", "--force"});
    ASSERT_EQ(program.exitCode, 0) << program.sOut << program.sErr;
    EXPECT_TRUE(Contains(program.sOut, "programmed")) << program.sOut;
    const ToolRun verify =
        OnServer({"verify", image, "--base", "0x20000", "--verify-setting", "full", "--force"});
    EXPECT_EQ(verify.exitCode, 0) << verify.sOut << verify.sErr;
    const std::string bytes = ReadWholeFile(image);
    const ToolRun read = OnServer({"read", "0x20000", std::to_string(bytes.size()), Path("back.bin")});
    ASSERT_EQ(read.exitCode, 0) << read.sErr;
    EXPECT_TRUE(ReadWholeFile(Path("back.bin")) == bytes) << "the read-back differs";
    // Compares two truths, so it checks both ways: the hint must appear with the openocd preset
    // and must be absent with every other one.
    EXPECT_EQ(Contains(read.sErr, "gdb report_data_abort enable"),
              std::string(GetParam().preset) == "openocd")
        << read.sErr;
    const ToolRun programmed = OnServer({"blank-check"});
    EXPECT_EQ(programmed.exitCode, 4) << programmed.sOut << programmed.sErr;

    // A run ends at the default time-out (10 s) unless its fault is caught: a generous bound tells them
    // apart.
    m_pRelay->PlantFault(2);
    const auto start = std::chrono::steady_clock::now();
    // Another base than the first load: at 0x20000 the flash already holds this image, and sectors
    // that are unchanged may be left out by default.
    const ToolRun fault = OnServer({"program", image, "--base", "0x40000", "--force"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(fault.exitCode, 1) << fault.sOut << fault.sErr;
    EXPECT_TRUE(Contains(fault.sErr, GetParam().fault)) << fault.sErr;
    EXPECT_LT(took, std::chrono::seconds(5)) << fault.sErr;
}

// The last column follows from the dialect: where faults run on, the exception itself is named
// (prefetch abort, HardFault), and elsewhere the stop signal, SIGSEGV.
INSTANTIATE_TEST_SUITE_P(
    Servers, TolflashDialectTest,
    ::testing::Values(
        ServerCase{"OpenOcdCortexR4", OpenOcdR4(), "openocd", "tv5701-r4be", "r4be", "prefetch abort"},
        ServerCase{"OpenOcdCortexM", OpenOcdM3(), "openocd", "tv5703-m3be", "m3", "HardFault"},
        ServerCase{"PyOcdCortexM", PyOcd(true), "pyocd", "tv5703-m3be", "m3", "SIGSEGV"},
        ServerCase{"PyOcdBigEndianR4", PyOcd(false), "pyocd", "tv5701-r4be", "", "SIGSEGV"},
        ServerCase{"JLink", JLink(), "jlink", "tv5702-r4le", "r4le", "prefetch abort"},
        ServerCase{"BlackMagicProbe", BlackMagicProbe(), "bmp", "tv5703-m3be", "m3", "SIGSEGV"},
        ServerCase{"QemuGreeting", QemuGreeting(), "generic", "tv5702-r4le", "r4le", "SIGSEGV"}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

// A server that takes no hardware breakpoints: the user is told once, and a fault ends its run at the
// time-out (short here), as it did before faults were caught.
using TolflashFallbackTest = TolflashDialectTest;

// The alias shares the fixture, but googletest registers suites by the name written in the macro,
// so the rows above do not run this test and the row below does not run the other.
TEST_P(TolflashFallbackTest, WithoutVectorBreakpointsAFaultEndsAtTheTimeOut) {
    m_pRelay->PlantFault(2);
    const ToolRun fault = OnServer({"program", kExamples + "blinky.bin", "--base", "0x20000", "--force",
                                    "--set", "FlashTimeoutValue=1"});
    EXPECT_EQ(fault.exitCode, 1) << fault.sOut << fault.sErr;
    // Both streams are joined so that the notice counts wherever it is printed. The fault is
    // planted in the second run, so a notice given per run would be counted twice.
    EXPECT_EQ(cli_test::Occurrences(fault.sOut + fault.sErr,
                                    "takes no hardware breakpoints on the exception "
                                    "vectors: a fault in a flash algorithm ends its run "
                                    "only at the time-out"),
              1u)
        << fault.sOut << fault.sErr;
    EXPECT_TRUE(Contains(fault.sErr, "1 s")) << fault.sErr;
}

// The fault name is empty because this suite's test does not look at it.
INSTANTIATE_TEST_SUITE_P(Servers, TolflashFallbackTest,
                         ::testing::Values(ServerCase{"RefusesHardwareBreakpoints", NoHardwareBreakpoints(),
                                                      "openocd", "tv5701-r4be", "r4be", ""}),
                         [](const ::testing::TestParamInfo<ServerCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
