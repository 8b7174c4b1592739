// GdbRemotePort over the scripted server: what it asks at the start, the server settings (byte orders,
// breakpoint types, fault catching, reset commands), the register fallbacks, and how runs end.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>

#include "MockGdbServer.h"
#include "RemoteTesting.h"
#include "remote/GdbRemotePort.h"

namespace {

using namespace std::chrono_literals;
using hostkit::CoreRegister;
using hostkit::Halt;
using hostkit::HaltReason;
using remote::GdbRemotePort;
using remote::GdbServerKind;
using remote::GdbServerSettings;
using remote::PresetFor;
using remote_testing::ErrorText;
using remote_testing::ExpectDescription;
using test_support::MockGdbServer;

// Read as little-endian bytes this is 0x400001D3 and the next is 0x400003D3. They differ only in
// bit 9, CPSR.E, which picks the byte order of data accesses. T (bit 5) is clear in both, so the
// core starts in ARM state.
constexpr const char* kLittleCpsr = "d3010040";  // supervisor mode, CPSR.E clear, on the wire little-endian
constexpr const char* kBigCpsr = "d3030040";     // the same with E set

// QEMU's settings, faults caught or not.
GdbServerSettings Qemu(bool catchFaults) {
    // Every other setting stays the preset's. The short tests turn fault catching off so that they
    // need not script the breakpoints on the exception vectors before each run.
    GdbServerSettings settings = PresetFor(GdbServerKind::kQemu);
    settings.bCatchFaults = catchFaults;
    return settings;
}

// The mock plays a fixed script, so what the port will send has to be queued with Expect before
// the call that sends it. That covers the constructor, which asks its questions at once, and the
// destructor, which detaches.
class GdbRemotePortTest : public ::testing::Test {
  protected:
    // A port on a server that starts as QEMU does, with CPSR as `cpsr` for the byte order.
    GdbRemotePort& QemuLike(GdbServerSettings settings = Qemu(false), const std::string& cpsr = kLittleCpsr) {
        ExpectDescription(server, false);
        server.Expect("vCont?", "vCont;c;C;s;S");
        if (!settings.bigEndian) {
            // Register numbers are hexadecimal in p and P packets: p19 reads register 25, the cpsr
            // of this description, and pf, pe and pd are pc, lr and sp.
            server.Expect("p19", cpsr);
        }
        return Open(std::move(settings));
    }

    GdbRemotePort& Open(GdbServerSettings settings) {
        m_port = std::make_unique<GdbRemotePort>(server.Connect(), std::move(settings));
        return *m_port;
    }

    // The port detaches as it goes.
    void TearDown() override {
        // The destructor sends the detach, so the expectation has to stand before reset(). A test
        // that opened no port of the fixture's skips both.
        if (m_port) {
            server.Expect(m_sDetach, "OK");
            m_port.reset();
        }
    }

    MockGdbServer server;
    // The process id goes with the detach only where multiprocess is in effect. Tests whose
    // qSupported reply lacks multiprocess+ change this to a plain D before they end.
    std::string m_sDetach = "D;1";

  private:
    // Declared after the server and so destroyed before it, which keeps the connection's other end
    // alive for the detach.
    std::unique_ptr<GdbRemotePort> m_port;
};

TEST_F(GdbRemotePortTest, StartsLikeQemuAndTakesTheByteOrderFromCpsr) {
    GdbRemotePort& port = QemuLike();
    EXPECT_EQ(port.Profile(), hostkit::CoreProfile::kRClass);
    EXPECT_FALSE(port.BigEndian());
    EXPECT_TRUE(port.Ram().empty());
    EXPECT_TRUE(port.BreakpointsKeepMemory());
    // 4096 is the packet size; each byte of memory takes two hex digits, and the division drops
    // the odd character left over: 4073 / 2 = 2036.
    EXPECT_EQ(port.LargestAccess(), 2036u);  // (4096 - 4 - 19) / 2
    // One ack per reply: two for vCont? and p19, three for the exchange that ExpectDescription
    // scripts.
    EXPECT_EQ(server.Acks(), "+++++");

    MockGdbServer big;
    ExpectDescription(big, false);
    // The port below is a temporary that dies within its own statement, so its detach is scripted
    // along with the start. The empty vCont? reply means that the packet is unsupported.
    big.Expect("vCont?", "").Expect("p19", kBigCpsr).Expect("D;1", "OK");
    EXPECT_TRUE(GdbRemotePort(big.Connect(), PresetFor(GdbServerKind::kQemu)).BigEndian());
}

TEST_F(GdbRemotePortTest, AByteOrderGivenSetsCpsrEToMatch) {
    GdbServerSettings settings = Qemu(false);
    // With an order given the CPSR is still read on this core, but to be compared and not to be
    // believed: E is clear in 0x400001D3, so the port writes back 0x400003D3 and leaves the other
    // bits as they were.
    settings.bigEndian = true;
    ExpectDescription(server, false);
    server.Expect("vCont?", "vCont;c")
        .Expect("p19", kLittleCpsr)
        .Expect(std::string("P19=") + kBigCpsr, "OK");
    GdbRemotePort& port = Open(settings);
    EXPECT_TRUE(port.BigEndian());
    // Known now: a run that starts at an address asks for it no more; the PC goes before the resume.
    server.Expect("Pf=00100000", "OK").Expect("vCont;c", "T050f:00100000;");
    port.Resume(0x1000, 1s);
}

TEST_F(GdbRemotePortTest, AnMClassTargetWithAMemoryMapInTheTargetsByteOrder) {
    // The server does not list vContSupported+, so no vCont? is scripted. The length 3ffb is the
    // packet size 0x4000 less 5, the room that "$", "#", two checksum digits and the leading "l"
    // take up. The 16 given to CoreFeature is the status register's number, hence p10 further
    // down.
    server
        .Expect("qSupported:multiprocess+;xmlRegisters=arm;vContSupported+",
                "PacketSize=4000;QStartNoAckMode+;qXfer:features:read+;qXfer:memory-map:read+")
        .Expect("QStartNoAckMode", "OK")
        .Expect("qXfer:features:read:target.xml:0,3ffb", std::string("l") + remote_testing::kTargetXml)
        .Expect("qXfer:features:read:core.xml:0,3ffb", "l" + remote_testing::CoreFeature(true, 16))
        .Expect("qXfer:memory-map:read::0,3ffb",
                "l<memory-map><memory type=\"flash\" start=\"0x0\" length=\"0x10000\"><property "
                "name=\"blocksize\">0x400</property></memory><memory type=\"ram\" start=\"0x20000000\" "
                "length=\"32768\"/></memory-map>");
    GdbServerSettings settings = PresetFor(GdbServerKind::kOpenOcd);
    // On an M-class core no CPSR is read or written to match the order given; it is simply taken
    // over. It also sets the order of register values with this preset, as the packets for xPSR
    // and sp below show.
    settings.bigEndian = true;
    GdbRemotePort& port = Open(settings);
    m_sDetach = "D";
    EXPECT_EQ(port.Profile(), hostkit::CoreProfile::kMClass);
    EXPECT_TRUE(port.BigEndian());
    // Only the "ram" entry of the map is listed, not the flash. The map mixes notations: the start
    // is hexadecimal, the length 32768 is decimal and comes out as 0x8000.
    ASSERT_EQ(port.Ram().size(), 1u);
    EXPECT_EQ(port.Ram()[0].uiStart, 0x20000000u);
    EXPECT_EQ(port.Ram()[0].uiLength, 0x8000u);
    EXPECT_FALSE(port.BreakpointsKeepMemory());

    // The breakpoint's length is 2 on this M-class core, where the R-class tests expect 4.
    server.Expect("p10", "01000000").Expect("Pd=20001000", "OK").Expect("Z0,8000100,2", "OK");
    EXPECT_EQ(port.ReadRegister(CoreRegister::kStatus), 0x01000000u);  // xPSR, big-endian on the wire
    port.WriteRegister(CoreRegister::kSp, 0x20001000);
    port.SetBreakpoint(0x08000100);
    // OpenOCD's vector catch is turned on once; no vCont offered: plain c; the PC comes with the stop reply.
    server.Expect("qRcmd,636f727465785f6d20766563746f725f636174636820686172645f657272", "OK")
        .Expect("c", "T050f:08000100;");
    const Halt halt = port.Resume(std::nullopt, 1s);
    // The reply says only signal 5 and a PC. The stop counts as a breakpoint because that PC,
    // 0x08000100, is where one was set above.
    EXPECT_EQ(halt.reason, HaltReason::kBreakpoint);
    EXPECT_EQ(halt.uiPc, 0x08000100u);
    // The acks end with the reply to QStartNoAckMode: one for qSupported, one for that. None
    // follows for the packets after it.
    EXPECT_EQ(server.Acks(), "++");
}

TEST_F(GdbRemotePortTest, WhatTheStartCanFailOn) {
    struct Case {
        std::string supported;
        GdbServerKind kind;
        const char* message;
    };
    // The preset decides how the byte order is found. QEMU's register values have a fixed order,
    // so the CPSR can be read for it; OpenOCD's come in the target's own order, so the CPSR could
    // not be decoded and qHostInfo is asked instead.
    const Case cases[] = {
        {"PacketSize=1000", GdbServerKind::kQemu,
         "the GDB server at mock:1234 offers no target description (qXfer:features:read)"},
        {"PacketSize=1000;qXfer:features:read+", GdbServerKind::kOpenOcd,
         "cannot tell the data byte order of the target behind the GDB server at mock:1234: give the core's "
         "byte "
         "order"},
    };
    for (const Case& c : cases) {
        MockGdbServer bad;
        if (c.supported.find("features") == std::string::npos) {
            // Without qXfer:features:read+ the port gives up after this single exchange, so
            // nothing more is scripted.
            bad.Expect("qSupported:multiprocess+;xmlRegisters=arm;vContSupported+", c.supported);
        } else {
            ExpectDescription(bad, false, c.supported);
            // An empty answer leaves the order unknown. The constructor then throws, and as no
            // port came to exist, no detach is expected.
            bad.Expect("qHostInfo", "");
        }
        EXPECT_EQ(ErrorText([&] { GdbRemotePort(bad.Connect(), PresetFor(c.kind)); }), c.message);
    }
}

// A server that takes one client at a time and closes a second one's connection at once.
TEST_F(GdbRemotePortTest, AConnectionClosedBeforeTheFirstAnswerMayBeAnotherDebuggers) {
    MockGdbServer held;
    // The server hangs up on the very first request. At that point the port cannot tell a busy
    // server from a broken one, so the message names another debugger as a possibility only.
    held.ExpectClose("qSupported:multiprocess+;xmlRegisters=arm;vContSupported+");
    EXPECT_EQ(
        ErrorText([&] { GdbRemotePort(held.Connect(), PresetFor(GdbServerKind::kOpenOcd)); }),
        "the GDB server at mock:1234 closed the connection before it answered: another debugger may hold "
        "the server");
}

// A probe without a target until it scanned and attached: the scan, then vAttach;1, before the description;
// a monitor command answered with the text "Failed" fails, at the start and at a reset (which attaches
// again).
TEST_F(GdbRemotePortTest, AProbeIsScannedAndAttachedAndItsFailedCommandsFail) {
    GdbServerSettings settings = PresetFor(GdbServerKind::kBlackMagicProbe);
    // Given in advance so that the start needs no qHostInfo or other question about the order.
    settings.bigEndian = true;
    const std::string scan = "qRcmd,737764705f7363616e";
    const std::string failed = "4661696c65640a";
    MockGdbServer absent;
    absent.Expect("qSupported:multiprocess+;xmlRegisters=arm;vContSupported+", "PacketSize=400")
        .ExpectPackets(scan, {"O536357207363616e206661696c6564210a", failed});
    EXPECT_EQ(ErrorText([&] { GdbRemotePort(absent.Connect(), settings); }),
              "the monitor command \"swdp_scan\" failed on Black Magic Probe at mock:1234");

    server
        .Expect("qSupported:multiprocess+;xmlRegisters=arm;vContSupported+",
                "PacketSize=400;qXfer:features:read+;vContSupported+")
        .ExpectPackets(scan, {"O546172676574730a", "OK"})
        .Expect("vAttach;1", "T05")
        .Expect("qXfer:features:read:target.xml:0,3fb", std::string("l") + remote_testing::kTargetXml)
        .Expect("qXfer:features:read:core.xml:0,3fb", "l" + remote_testing::CoreFeature(true))
        .Expect("vCont?", "vCont;c;C;s;S");
    GdbRemotePort& port = Open(settings);
    m_sDetach = "D";
    EXPECT_EQ(port.Profile(), hostkit::CoreProfile::kMClass);
    // The reset has the server lose its target, so scan and attach are repeated in the order of
    // the start, but the description is not read again.
    server.Expect("qRcmd,686172645f73727374", "OK").Expect(scan, "OK").Expect("vAttach;1", "T05");
    port.Reset(hostkit::ResetMode::kHalt);
    // After a failed reset command neither the scan nor the attach is sent.
    server.Expect("qRcmd,686172645f73727374", failed);
    EXPECT_EQ(ErrorText([&] { port.Reset(hostkit::ResetMode::kHalt); }),
              "the monitor command \"hard_srst\" failed on Black Magic Probe at mock:1234");
    // The console text is gathered across commands until it is taken: the line of the first scan,
    // then the failing reply itself, which is kept here as well as raised as an error. A plain OK
    // adds nothing.
    EXPECT_EQ(port.TakeConsoleOutput(), "Targets\nFailed\n");
}

TEST_F(GdbRemotePortTest, TargetDescriptionsThatDoNotDescribeACore) {
    struct Case {
        std::string core;
        const char* message;
    };
    // Most of these documents also lack r1 and the registers after it, yet the message is about
    // r0: a register's own size and number are checked before the full set is looked for. A
    // missing size counts like a size of 0. In the last case r0 has no regnum and takes 0, which
    // r1 then claims outright.
    const Case cases[] = {
        {"<feature name=\"org.gnu.gdb.arm.vfp\"><reg name=\"d0\" bitsize=\"64\"/></feature>",
         "the GDB server's target description describes no ARM core (neither org.gnu.gdb.arm.core nor "
         "org.gnu.gdb.arm.m-profile)"},
        {"<feature name=\"org.gnu.gdb.arm.core\"><reg name=\"r0\" bitsize=\"32\"/></feature>",
         "the GDB server's target description has no register \"r1\""},
        {"<feature name=\"org.gnu.gdb.arm.core\"><reg name=\"r0\" bitsize=\"64\"/></feature>",
         "register \"r0\" in the GDB server's target description is 64 bits wide, not 32"},
        {"<feature name=\"org.gnu.gdb.arm.core\"><reg name=\"r0\" bitsize=\"12\"/></feature>",
         "register \"r0\" in the GDB server's target description is 12 bits wide, not 32"},
        {"<feature name=\"org.gnu.gdb.arm.core\"><reg name=\"r0\" bitsize=\"0\"/></feature>",
         "register \"r0\" in the GDB server's target description has no valid size or number"},
        {"<feature name=\"org.gnu.gdb.arm.core\"><reg name=\"r0\"/></feature>",
         "register \"r0\" in the GDB server's target description has no valid size or number"},
        {"<feature name=\"org.gnu.gdb.arm.core\"><reg bitsize=\"32\"/></feature>",
         "the GDB server's target description has a register without a name"},
        {"<feature name=\"org.gnu.gdb.arm.core\"><reg name=\"r0\" bitsize=\"32\" regnum=\"x\"/></feature>",
         "register \"r0\" in the GDB server's target description has no valid size or number"},
        {"<feature name=\"org.gnu.gdb.arm.core\"><reg name=\"r0\" bitsize=\"32\"",
         "the GDB server's target description \"core.xml\" is not well-formed XML"},
        {"<!-- never closed <feature>",
         "the GDB server's target description \"core.xml\" is not well-formed XML"},
        {"<xi:include/>", "the GDB server's target description has an include without href"},
        {"<feature name=\"org.gnu.gdb.arm.core\"><reg name=\"r0\" bitsize=\"32\"/>"
         "<reg name=\"r1\" bitsize=\"32\" regnum=\"0\"/></feature>",
         "registers \"r0\" and \"r1\" in the GDB server's target description have the same number (0)"},
    };
    for (const Case& c : cases) {
        MockGdbServer bad;
        // This reply names no PacketSize, so the port assumes 400 bytes, in decimal: 400 - 5 = 395
        // = 0x18b. Each case fails while the description is read, so no vCont? or p19 follows.
        bad.Expect("qSupported:multiprocess+;xmlRegisters=arm;vContSupported+", "qXfer:features:read+")
            .Expect("qXfer:features:read:target.xml:0,18b", std::string("l") + remote_testing::kTargetXml)
            .Expect("qXfer:features:read:core.xml:0,18b", "l" + c.core);
        EXPECT_EQ(ErrorText([&] { GdbRemotePort(bad.Connect(), PresetFor(GdbServerKind::kQemu)); }),
                  c.message);
    }
    MockGdbServer loop;
    loop.Expect("qSupported:multiprocess+;xmlRegisters=arm;vContSupported+", "qXfer:features:read+");
    // Nine requests: the target.xml asked for first, then eight levels of includes. The include
    // found in the ninth answer would be level nine and is refused without being requested.
    for (int i = 0; i < 9; ++i) {
        loop.Expect("qXfer:features:read:target.xml:0,18b",
                    "l<target><xi:include href='target.xml'/></target>");
    }
    EXPECT_EQ(ErrorText([&] { GdbRemotePort(loop.Connect(), PresetFor(GdbServerKind::kQemu)); }),
              "the GDB server's target description nests includes deeper than 8 levels");
}

TEST_F(GdbRemotePortTest, RegistersFallBackToGAndGForGood) {
    // r0-r15, then cpsr: 25 in the description, right after pc in the g packet as no register lies between.
    std::string all;
    // Each register holds its own number, as little-endian hex of eight digits, so a value read
    // from the wrong place shows which register it came from.
    for (unsigned i = 0; i < 16; ++i) {
        all += FormatText("%02x000000", i);
    }
    all += kBigCpsr;
    ExpectDescription(server, false);
    // The empty reply to p19 means that p is unsupported. The port turns to g within the same read
    // and finds cpsr at byte 64, behind the 16 registers of 4 bytes.
    server.Expect("vCont?", "vCont;c").Expect("p19", "").Expect("g", all);
    GdbRemotePort& port = Open(PresetFor(GdbServerKind::kQemu));
    EXPECT_TRUE(port.BigEndian());

    // No p is tried first any more: one refusal settles it for the whole connection.
    server.Expect("g", all);
    EXPECT_EQ(port.ReadRegister(CoreRegister::kPc), 15u);
    std::string changed = all;
    // r1 takes the hex digits 8 to 15 of the packet.
    changed.replace(8, 8, "78563412");
    // G writes all the registers at once, so the port reads them with g first, changes the one and
    // sends the rest back untouched.
    server.Expect("P1=78563412", "").Expect("g", all).Expect("G" + changed, "OK");
    port.WriteRegister(hostkit::GeneralRegister(1), 0x12345678);
    // P is not tried again either. The mock still answers with r1 = 1, so writing 1 gives back the
    // same string.
    server.Expect("g", all).Expect("G" + all, "OK");
    port.WriteRegister(hostkit::GeneralRegister(1), 1);

    // 64 hex digits are 32 bytes, r0 to r7. cpsr would start at byte 64, past the end, and has to
    // raise an error instead of yielding a made-up value.
    server.Expect("g", all.substr(0, 64));
    EXPECT_EQ(ErrorText([&] { port.ReadRegister(CoreRegister::kStatus); }),
              "reading the registers (g): the GDB server sent 32 bytes, without cpsr");
}

// The type set is used; "hardware where offered" takes Z1 only from a server that says hwbreak+.
TEST_F(GdbRemotePortTest, BreakpointsOfTheTypeSetOrOffered) {
    constexpr const char* kPlain = "PacketSize=1000;qXfer:features:read+;vContSupported+";
    const std::string withHardware = std::string(kPlain) + ";hwbreak+";
    struct Case {
        remote::BreakpointType type;
        bool whereOffered;
        std::string supported;
        bool keepsMemory;
        const char* insert;
        const char* remove;
    };
    // A type of kHardware is used even though the server never mentions hwbreak+. With kSoftware,
    // Z1 takes both the setting and the server's offer, as the third case has them; the second
    // lacks the setting and the fourth the offer. Only Z1 leaves memory unpatched, which is what
    // keepsMemory follows.
    const Case cases[] = {
        {remote::BreakpointType::kHardware, false, kPlain, true, "Z1,8000040,4", "z1,8000040,4"},
        {remote::BreakpointType::kSoftware, false, withHardware, false, "Z0,8000040,4", "z0,8000040,4"},
        {remote::BreakpointType::kSoftware, true, withHardware, true, "Z1,8000040,4", "z1,8000040,4"},
        {remote::BreakpointType::kSoftware, true, kPlain, false, "Z0,8000040,4", "z0,8000040,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.supported + (c.whereOffered ? ", hardware where offered" : ""));
        MockGdbServer own;
        GdbServerSettings settings = PresetFor(GdbServerKind::kGeneric);
        settings.bigEndian = false;
        settings.breakpoints = c.type;
        settings.bHardwareBreakpointsWhereOffered = c.whereOffered;
        ExpectDescription(own, false, c.supported);
        own.Expect("vCont?", "vCont;c").Expect("p19", kLittleCpsr);  // CPSR.E matches the order given
        {
            GdbRemotePort port(own.Connect(), settings);
            EXPECT_EQ(port.BreakpointsKeepMemory(), c.keepsMemory);
            // The supported strings lack multiprocess+, so the detach is a plain D. It is queued
            // here because the port goes at the end of this block.
            own.Expect(c.insert, "OK").Expect(c.remove, "OK").Expect("D", "OK");
            port.SetBreakpoint(0x08000040);
            port.ClearBreakpoint(0x08000040);
        }
    }
}

TEST_F(GdbRemotePortTest, ResumesAfterWritingThePcAndTellsHowTheRunEnded) {
    GdbRemotePort& port = QemuLike();
    server.Expect("Z0,1010,4", "OK");
    port.SetBreakpoint(0x1010);
    struct Case {
        std::optional<uint32_t> startAt;
        std::string stop;
        uint32_t pc;  // read with p when the reply does not carry it
        HaltReason reason;
        const char* detail;
    };
    // A stop with signal 5 is a breakpoint only at an address where one is set: 0x1010 is, 0x2000
    // is not and comes back as "signal 5". Signal numbers are hexadecimal, so T0b is 11, SIGSEGV,
    // and counts as a fault. The S form never carries registers.
    const Case cases[] = {
        {0x1000, "T05thread:p01.01;", 0x1010, HaltReason::kBreakpoint, ""},
        {std::nullopt, "T050f:10100000;", 0x1010, HaltReason::kBreakpoint, ""},
        {std::nullopt, "T05thread:p01.01;", 0x2000, HaltReason::kOther, "signal 5"},
        {std::nullopt, "T0b", 0x2000, HaltReason::kFault, "SIGSEGV"},
        {std::nullopt, "S06", 0x2000, HaltReason::kOther, "signal 6"},
    };
    for (const Case& c : cases) {
        // The PC as the wire has it, low byte first: 0x1010 gives 10100000. Only the low 16 bits
        // are written, enough for the addresses above.
        const std::string pc = FormatText("%02x%02x0000", c.pc & 0xFF, c.pc >> 8);
        if (c.startAt) {
            server.Expect("Pf=00100000", "OK");
        }
        // The O packet arrives while the target runs. It has to be collected without being taken
        // for the end of the run.
        server.ExpectPackets("vCont;c", {"O72756e6e696e670a", c.stop});
        if (c.stop.find("0f:") == std::string::npos) {
            server.Expect("pf", pc);
        }
        const Halt halt = port.Resume(c.startAt, 1s);
        EXPECT_EQ(halt.reason, c.reason) << c.stop;
        EXPECT_EQ(halt.uiPc, c.pc) << c.stop;
        EXPECT_EQ(halt.sDetail, c.detail) << c.stop;
    }
    EXPECT_EQ(port.TakeConsoleOutput(), "running\nrunning\nrunning\nrunning\nrunning\n");

    // Registers expedited with the stop are the halt's, so that the host need not ask for them.
    server.Expect("vCont;c", "T050f:10100000;19:d3020000;");
    const Halt told = port.Resume(std::nullopt, 1s);
    EXPECT_EQ(told.registers, (std::map<CoreRegister, uint32_t>{{CoreRegister::kPc, 0x1010},
                                                                {CoreRegister::kStatus, 0x2D3}}));
}

TEST_F(GdbRemotePortTest, ARunThatDoesNotStopInTimeIsInterruptedAndThePortStaysUsable) {
    GdbRemotePort& port = QemuLike();
    server.Expect("Pf=10100000", "OK")
        .ExpectSilence("vCont;c")
        .Expect("\x03", "T02thread:p01.01;")
        .Expect("pf", "10100000");
    const Halt halt = port.Resume(0x1010, 250ms);
    EXPECT_EQ(halt.reason, HaltReason::kTimeout);
    EXPECT_EQ(halt.uiPc, 0x1010u);
    EXPECT_EQ(halt.sDetail, "250 ms");
    server.Expect("p0", "03000000");
    EXPECT_EQ(port.ReadRegister(hostkit::GeneralRegister(0)), 3u);

    // The wait after the interrupt has its own limit of 1 s, apart from the 2 s this run was
    // given. Without it a server gone silent would block the host for good.
    server.ExpectSilence("vCont;c").ExpectSilence("\x03");
    EXPECT_EQ(ErrorText([&] { port.Resume(std::nullopt, 2s); }),
              "the GDB server at mock:1234 did not stop the target within 1 s of an interrupt");
}

TEST_F(GdbRemotePortTest, FaultsAreCaughtOnTheExceptionVectors) {
    GdbRemotePort& port = QemuLike(Qemu(true));
    // The vectors of the undefined instruction (0x4), the prefetch abort (0xC) and the data abort
    // (0x10). They are set at the first run, not at the start, and before the PC is written.
    server.Expect("Z0,4,4", "OK").Expect("Z0,c,4", "OK").Expect("Z0,10,4", "OK");
    server.Expect("Pf=14100000", "OK")
        .Expect("vCont;c", "T05thread:p01.01;")
        .Expect("pf", "10000000")
        .Expect("pe", "2c100000");
    Halt halt = port.Resume(0x1014, 1s);
    EXPECT_EQ(halt.reason, HaltReason::kFault);
    EXPECT_EQ(halt.uiPc, 0x1024u);  // the load that aborted: the abort's LR less 8
    EXPECT_EQ(halt.sDetail, "data abort");

    // Set once; a breakpoint of the host's on a vector is the one there already.
    server.Expect("p19", kLittleCpsr);
    server.Expect("Pf=00200000", "OK")
        .Expect("vCont;c", "T05thread:p01.01;")
        .Expect("pf", "04000000")
        .Expect("pe", "04200000");
    halt = port.Resume(0x2000, 1s);
    EXPECT_EQ(halt.sDetail, "undefined instruction");
    EXPECT_EQ(halt.uiPc, 0x2000u);
    // Nothing is sent. The vector's breakpoint now belongs to the host too, so a stop there is
    // reported as its breakpoint and LR is not read.
    port.SetBreakpoint(0x10);
    server.Expect("p19", kLittleCpsr)
        .Expect("Pf=00200000", "OK")
        .Expect("vCont;c", "T05thread:p01.01;")
        .Expect("pf", "10000000");
    EXPECT_EQ(port.Resume(0x2000, 1s).reason, HaltReason::kBreakpoint);
    // Once the host takes it out, the port catches that vector again.
    server.Expect("z0,10,4", "OK")
        .Expect("Z0,10,4", "OK")
        .Expect("p19", kLittleCpsr)
        .Expect("Pf=00200000", "OK")
        .Expect("vCont;c", "T05thread:p01.01;")
        .Expect("pf", "0c000000")
        .Expect("pe", "08200000");
    // Clearing sends the z0 at once; the Z0 that restores the catch waits for the next run. The
    // prefetch abort that follows has LR 4 past the instruction: 0x2008 - 4 = 0x2004.
    port.ClearBreakpoint(0x10);
    halt = port.Resume(0x2000, 1s);
    EXPECT_EQ(halt.sDetail, "prefetch abort");
    EXPECT_EQ(halt.uiPc, 0x2004u);

    // Thumb code: the instruction set comes from CPSR.T (never from the PC's bit 0), and an undefined Thumb
    // instruction's LR lies 2 past it.
    server.Expect("P19=f3010000", "OK");
    port.WriteRegister(CoreRegister::kStatus, 0x1F3);
    server.Expect("Pf=00200000", "OK")
        .Expect("vCont;c", "T05thread:p01.01;")
        .Expect("pf", "04000000")
        .Expect("pe", "06200000");
    // In Thumb state the result is 0x2006 - 2 = 0x2004; the ARM rule would give 0x2002.
    halt = port.Resume(0x2000, 1s);
    EXPECT_EQ(halt.sDetail, "undefined instruction");
    EXPECT_EQ(halt.uiPc, 0x2004u);
    // The port takes its own breakpoints out before the detach that TearDown scripts.
    server.Expect("z0,4,4", "OK").Expect("z0,c,4", "OK").Expect("z0,10,4", "OK");
}

// An M-class core on a server without a vector catch: a hardware breakpoint on the HardFault handler, read
// from the vector table at every run; a stop there is the fault, at the PC the exception stacked.
TEST_F(GdbRemotePortTest, AnMClassHardFaultIsCaughtOnItsHandlerAndNamed) {
    GdbServerSettings settings = PresetFor(GdbServerKind::kJLink);
    settings.bigEndian = false;
    ExpectDescription(server, true);
    server.Expect("vCont?", "vCont;c");
    GdbRemotePort& port = Open(settings);
    server.Expect("Z0,20000100,2", "OK");
    port.SetBreakpoint(0x20000100);
    // 0xE000ED08 is VTOR, the base of the vector table, read at the first run only. HardFault is
    // exception 3, so its entry lies at 3 * 4 = 0xC.
    server.Expect("me000ed08,4", "00000000")
        .Expect("mc,4", "41010000")  // the handler at 0x140, Thumb
        .Expect("Z1,140,2", "OK")
        .Expect("vCont;c", "T050f:40010000;")
        .Expect("p19", "03000001")  // in handler mode: exception 3
        .Expect("pd", "e0ff0020")
        .Expect("m2000fff8,4", "24000020");
    Halt halt = port.Resume(std::nullopt, 1s);
    EXPECT_EQ(halt.reason, HaltReason::kFault);
    EXPECT_EQ(halt.sDetail, "HardFault");
    EXPECT_EQ(halt.uiPc, 0x20000024u);

    // The next run finds another handler (flash programmed meanwhile): the breakpoint moves; the host's own
    // breakpoint ends the run.
    server.Expect("mc,4", "81010000")
        .Expect("z1,140,2", "OK")
        .Expect("Z1,180,2", "OK")
        .Expect("vCont;c", "T050f:00010020;");
    halt = port.Resume(std::nullopt, 1s);
    EXPECT_EQ(halt.reason, HaltReason::kBreakpoint);
    // Only the port's own breakpoint on the handler is removed at the end. No z0 is sent for the
    // one the host set at 0x20000100.
    server.Expect("z1,180,2", "OK");
    m_sDetach = "D;1";
}

// A server that takes no hardware breakpoints: the user is told once, and a fault ends the run at the
// time-out as before.
TEST_F(GdbRemotePortTest, AServerThatRefusesVectorBreakpointsIsNamedOnce) {
    GdbServerSettings settings = PresetFor(GdbServerKind::kOpenOcd);
    settings.bigEndian = false;
    ExpectDescription(server, false);
    server.Expect("vCont?", "vCont;c").Expect("p19", kLittleCpsr);
    GdbRemotePort& port = Open(settings);
    for (int run = 0; run < 2; ++run) {
        if (run == 0) {
            // After the first refusal the vectors at 0xC and 0x10 are not tried, and the second
            // run tries none at all.
            server.Expect("Z1,4,4", "");
        }
        // The target sits at 0x10, the data abort's vector, when it is interrupted. As nothing
        // could be caught there, the run still counts as timed out.
        server.ExpectSilence("vCont;c").Expect("\x03", "T02").Expect("pf", "10000000");
        EXPECT_EQ(port.Resume(std::nullopt, 50ms).reason, HaltReason::kTimeout);
    }
    EXPECT_EQ(
        port.TakeConsoleOutput(),
        "OpenOCD at mock:1234 takes no hardware breakpoints on the exception vectors: a fault in a flash "
        "algorithm ends its run only at the time-out\n");
    EXPECT_EQ(port.TakeConsoleOutput(), "");
}

TEST_F(GdbRemotePortTest, CaughtVectorsMakeWayForWritesWhenBreakpointsPatchMemory) {
    GdbServerSettings settings = PresetFor(GdbServerKind::kGeneric);
    settings.faultBreakpoints = remote::BreakpointType::kSoftware;
    settings.bigEndian = false;
    ExpectDescription(server, false);
    server.Expect("vCont?", "").Expect("p19", kLittleCpsr);
    GdbRemotePort& port = Open(settings);
    server.Expect("Z0,4,4", "OK")
        .Expect("Z0,c,4", "OK")
        .Expect("Z0,10,4", "OK")
        .Expect("c", "T050f:00100000;");
    port.Resume(std::nullopt, 1s);
    const uint8_t zeros[8] = {};
    // The write covers 0x0E to 0x15, so it touches the words at 0x0C and 0x10 but not the one at
    // 0x04, which stays set. A software breakpoint left in place would be overwritten, and taking
    // it out later could put old bytes over the new ones.
    server.Expect("z0,c,4", "OK")
        .Expect("z0,10,4", "OK")
        .Expect(std::string("Xe,8:") + std::string(8, '\0'), "OK");
    port.WriteMemory(0x0E, zeros, sizeof zeros);  // over half of 0x0C's breakpoint and 0x10's
    // The two come back at the next run only, so several writes in a row do not set and clear them
    // each time.
    server.Expect("Z0,c,4", "OK").Expect("Z0,10,4", "OK").Expect("p19", kLittleCpsr);
    server.Expect("c", "T050f:00100000;");
    port.Resume(std::nullopt, 1s);
    server.Expect("z0,4,4", "OK").Expect("z0,c,4", "OK").Expect("z0,10,4", "OK");
}

TEST_F(GdbRemotePortTest, ResetRunsTheServersCommandsThenReadsTheByteOrderAgain) {
    struct Case {
        GdbServerKind kind;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {GdbServerKind::kOpenOcd, {"qRcmd,72657365742068616c74"}},
        {GdbServerKind::kJLink, {"qRcmd,7265736574", "qRcmd,68616c74"}},
        {GdbServerKind::kPyOcd, {"qRcmd,72657365742068616c74"}},
        {GdbServerKind::kQemu, {}},
    };
    for (const Case& c : cases) {
        MockGdbServer each;
        ExpectDescription(each, false);
        each.Expect("vCont?", "vCont;c");
        GdbServerSettings settings = PresetFor(c.kind);
        // A fixed order for register values makes the CPSR readable before the order of data is
        // known, so every server here can be asked with p19.
        settings.registerOrder = remote::RegisterByteOrder::kLittleEndian;
        each.Expect("p19", kLittleCpsr);
        GdbRemotePort port(each.Connect(), settings);
        for (const std::string& command : c.commands) {
            // The console line is three characters long, which the size check below counts once
            // per command.
            each.ExpectPackets(command, {"O6f6b0a", "OK"});
        }
        // The CPSR now has E set where it was clear at the start. QEMU has no commands in this
        // test, yet its byte order is read again as well.
        each.Expect("p19", kBigCpsr).Expect("D;1", "OK");
        port.Reset(hostkit::ResetMode::kHalt);
        EXPECT_TRUE(port.BigEndian());
        EXPECT_EQ(port.TakeConsoleOutput().size(), 3 * c.commands.size());
    }
}

TEST_F(GdbRemotePortTest, ResetToRunTakesOutTheCaughtVectorsThenRunsTheServersCommands) {
    const std::pair<GdbServerKind, std::vector<std::string>> cases[] = {
        {GdbServerKind::kOpenOcd, {"qRcmd,72657365742072756e"}},
        {GdbServerKind::kJLink, {"qRcmd,7265736574", "qRcmd,676f"}},
        {GdbServerKind::kPyOcd, {"qRcmd,7265736574"}},
        {GdbServerKind::kQemu, {}},
    };
    for (const auto& [kind, commands] : cases) {
        MockGdbServer each;
        ExpectDescription(each, false);
        each.Expect("vCont?", "vCont;c");
        GdbServerSettings settings = PresetFor(kind);
        settings.registerOrder = remote::RegisterByteOrder::kLittleEndian;
        settings.bCatchFaults = true;
        each.Expect("p19", kLittleCpsr);
        GdbRemotePort port(each.Connect(), settings);
        // Hardware breakpoints in flash, but on QEMU, which emulates software ones.
        const char type = kind == GdbServerKind::kQemu ? '0' : '1';
        for (const char* vector : {"4", "c", "10"}) {
            each.Expect(FormatText("Z%c,%s,4", type, vector), "OK");
        }
        each.Expect("vCont;c", "T050f:00100000;");
        port.Resume(std::nullopt, 1s);
        // The vectors come out before any command: once the target runs on its own, a breakpoint
        // left there would halt it with no host to resume it.
        for (const char* vector : {"4", "c", "10"}) {
            each.Expect(FormatText("z%c,%s,4", type, vector), "OK");
        }
        for (const std::string& command : commands) {
            each.Expect(command, "OK");
        }
        // Unlike a reset to halt, this one reads no CPSR afterwards, and the detach has no
        // breakpoints left to remove.
        each.Expect("D;1", "OK");
        static_cast<hostkit::TargetPort&>(port).Reset(hostkit::ResetMode::kRun);
    }
}

TEST_F(GdbRemotePortTest, ATargetThatExitsIsAnError) {
    GdbRemotePort& port = QemuLike();
    // An X reply means that the target is gone, so there is no halt to report and no register to
    // read; Resume throws. The fixture's detach is still sent.
    server.Expect("Pf=00100000", "OK").Expect("vCont;c", "X09");
    EXPECT_EQ(ErrorText([&] { port.Resume(0x1000, 1s); }),
              "the GDB server at mock:1234 reports that the target was terminated by signal 9");
}

TEST_F(GdbRemotePortTest, DetachingFromAServerThatIsGoneIsQuiet) {
    MockGdbServer gone;
    ExpectDescription(gone, false);
    // The connection drops at the detach itself. Destructors are noexcept by default, so an error
    // let out of this one would end the whole test program and not just fail the check.
    gone.Expect("vCont?", "vCont;c").Expect("p19", kLittleCpsr).ExpectClose("D;1");
    EXPECT_NO_THROW(GdbRemotePort(gone.Connect(), PresetFor(GdbServerKind::kQemu)));
}

}  // namespace
