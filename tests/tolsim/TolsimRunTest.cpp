// Running the target: breakpoints, steps, continues with and without an address, faults, the interrupt of an
// endless loop, the chip's reset, and the registers by number as the code sees them.
#include "TolsimFixture.h"

namespace tolsim_test {
namespace {

using TolsimRunTest = TolsimFixture;

// ARM code: r0 counts up, then the CPU loops at kCode + 16.
const std::string kCounting = CodeWords({
    0xE3A00000,  // kCode + 0:  mov r0, #0
    0xE2800001,  // kCode + 4:  add r0, r0, #1
    0xE2800001,  // kCode + 8:  add r0, r0, #1
    0xE2800001,  // kCode + 12: add r0, r0, #1
    0xEAFFFFFE,  // kCode + 16: b .
});

TEST_F(TolsimRunTest, StopsAtBreakpointsAndStepsOneInstruction) {
    for (const std::string chip : {"tv5701-r4be", "tv5702-r4le"}) {
        SCOPED_TRACE(chip);
        Start(chip);
        LoadCode(kCounting);
        EXPECT_EQ(RunRequest("?"), StopAt("05", kCode));
        ASSERT_EQ(Request("Z0," + HexAddress(kCode + 12) + ",4"), "OK");
        EXPECT_EQ(RunRequest("c"), StopAt("05", kCode + 12));
        EXPECT_EQ(Request("p0"), WireWord(2));
        // The memory under a breakpoint is the program's.
        EXPECT_EQ(Request("m" + HexAddress(kCode + 12) + ",4"), Hex(kCounting.substr(12, 4)));

        EXPECT_EQ(RunRequest("s"), StopAt("05", kCode + 16));
        EXPECT_EQ(Request("p0"), WireWord(3));

        // A continue from an address.
        EXPECT_EQ(RunRequest("c" + HexAddress(kCode + 4)), StopAt("05", kCode + 12));
        EXPECT_EQ(Request("p0"), WireWord(5));
        ASSERT_EQ(Request("z0," + HexAddress(kCode + 12) + ",4"), "OK");
        ASSERT_EQ(Request("Z1," + HexAddress(kCode + 8) + ",4"), "OK");
        EXPECT_EQ(RunRequest("c" + HexAddress(kCode)), StopAt("05", kCode + 8));
        EXPECT_EQ(Request("p0"), WireWord(1));
        // From a breakpoint, a continue steps over it first; vCont as GDB sends it.
        ASSERT_EQ(Request("Z0," + HexAddress(kCode + 16) + ",4"), "OK");
        EXPECT_EQ(Request("vCont?"), "vCont;c;C;s;S");
        EXPECT_EQ(RunRequest("vCont;c:p1.-1"), StopAt("05", kCode + 16));
        EXPECT_EQ(Request("p0"), WireWord(3));
        EXPECT_EQ(RunRequest("vCont;s"), StopAt("05", kCode + 16));
        EXPECT_EQ(Request("vCont;x"), "E00");
        EXPECT_EQ(Request("cxyz"), "E00");
    }
}

// The registers by the client's numbers are the core's: what is written to sp (13), lr (14) and cpsr (16) is
// what the code sees in them.
TEST_F(TolsimRunTest, RegistersByNumberAreTheOnesTheCodeSees) {
    Start();
    LoadCode(CodeWords({
        0xE1A0000D,  // kCode + 0:  mov r0, sp
        0xE1A0100E,  // kCode + 4:  mov r1, lr
        0xE10F2000,  // kCode + 8:  mrs r2, cpsr
        0xEAFFFFFE,  // kCode + 12: b .
    }));
    ASSERT_EQ(WriteRegister(13, 0x08003FF0), "OK");
    ASSERT_EQ(WriteRegister(14, 0x08000123), "OK");
    const std::string status = Request("p10");
    ASSERT_EQ(Request("Z0," + HexAddress(kCode + 12) + ",4"), "OK");
    EXPECT_EQ(RunRequest("c"), StopAt("05", kCode + 12));
    EXPECT_EQ(Request("p0"), WireWord(0x08003FF0)) << "sp";
    EXPECT_EQ(Request("p1"), WireWord(0x08000123)) << "lr";
    EXPECT_EQ(Request("p2"), status) << "cpsr";
}

TEST_F(TolsimRunTest, BreakpointsSetOrClearedInCodeThatRanAlreadyTakeEffect) {
    Start();
    LoadCode(CodeWords({
        0xE3A00000,  // kCode + 0:  mov r0, #0
        0xE2800001,  // kCode + 4:  add r0, r0, #1   <- loop
        0xE2800001,  // kCode + 8:  add r0, r0, #1
        0xE3500006,  // kCode + 12: cmp r0, #6
        0x1AFFFFFB,  // kCode + 16: bne loop
        0xEAFFFFFE,  // kCode + 20: b .
    }));
    // Steps through the loop's code without breakpoints; then breakpoints in it stop the next pass, entered
    // from outside.
    EXPECT_EQ(RunRequest("s"), StopAt("05", kCode + 4));
    EXPECT_EQ(RunRequest("s"), StopAt("05", kCode + 8));
    ASSERT_EQ(WriteRegister(0, 0), "OK");
    ASSERT_EQ(Request("Z0," + HexAddress(kCode + 20) + ",4"), "OK");
    ASSERT_EQ(Request("Z0," + HexAddress(kCode + 8) + ",4"), "OK");
    EXPECT_EQ(RunRequest("c" + HexAddress(kCode + 12)), StopAt("05", kCode + 8));
    EXPECT_EQ(Request("p0"), WireWord(1));
    // Cleared, it stops nothing.
    ASSERT_EQ(Request("z0," + HexAddress(kCode + 8) + ",4"), "OK");
    EXPECT_EQ(RunRequest("c"), StopAt("05", kCode + 20));
    EXPECT_EQ(Request("p0"), WireWord(6));
}

TEST_F(TolsimRunTest, StepsAndStopsInThumbCodeOnTheM3) {
    Start("tv5703-m3be");
    LoadCode(CodeHalfwords({
        0x2001,  // kCode + 0: movs r0, #1
        0x3001,  // kCode + 2: adds r0, #1
        0x3001,  // kCode + 4: adds r0, #1
        0xE7FE,  // kCode + 6: b .
    }));
    EXPECT_EQ(RunRequest("s"), StopAt("05", kCode + 2));
    EXPECT_EQ(Request("p0"), WireWord(1));
    ASSERT_EQ(Request("Z0," + HexAddress(kCode + 6) + ",2"), "OK");
    EXPECT_EQ(RunRequest("c"), StopAt("05", kCode + 6));
    EXPECT_EQ(Request("p0"), WireWord(3));
}

TEST_F(TolsimRunTest, ReportsFaultsWithThePcOfTheFaultingInstruction) {
    struct Case {
        const char* pWhat;
        uint32_t uiSecond;
        const char* pSignal;
    };
    const Case cases[] = {
        {"a store to flash", 0xE5810000, "0b"},             // str r0, [r1] with r1 = 0
        {"a load from unmapped memory", 0xE5921000, "0b"},  // ldr r1, [r2] with r2 = 0x20000000
        {"an undefined instruction", 0xE7F000F0, "04"},     // udf #0
    };
    Start();
    for (const Case& fault : cases) {
        SCOPED_TRACE(fault.pWhat);
        LoadCode(CodeWords({0xE3A01000,  // mov r1, #0
                            0xE3A02202,  // mov r2, #0x20000000
                            fault.uiSecond, 0xEAFFFFFE}));
        ASSERT_EQ(Request("Z0," + HexAddress(kCode + 12) + ",4"), "OK");
        EXPECT_EQ(RunRequest("c"), StopAt(fault.pSignal, kCode + 8));
        EXPECT_EQ(RunRequest("?"), StopAt(fault.pSignal, kCode + 8));
        EXPECT_EQ(Request("m0,4"), "ffffffff");
    }
}

TEST_F(TolsimRunTest, TheInterruptByteEndsAnEndlessLoop) {
    Start();
    LoadCode(kCounting);
    m_pClient->SendRaw(remote::FramePacket("c"));
    // The continue is acknowledged before the target runs; then it runs until interrupted.
    const std::optional<remote::StreamEvent> ack = m_pClient->NextEvent();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->kind, remote::StreamEvent::Kind::kAck);
    m_pClient->SendRaw(std::string(1, remote::kInterrupt));
    EXPECT_EQ(WithoutStatus(m_pClient->NextReply()), StopAt("02", kCode + 16));
    EXPECT_EQ(RunRequest("?"), StopAt("02", kCode + 16));
    EXPECT_EQ(Request("p0"), WireWord(3));
}

TEST_F(TolsimRunTest, ResetHaltsTheCpuAtItsResetStateAndKeepsRam) {
    Start();
    LoadCode(kCounting);
    ASSERT_EQ(WriteRegister(0, 0x1234), "OK");
    ASSERT_EQ(Request("M" + HexAddress(kController + 0x0C) + ",4:" + WireWord(1)), "OK");
    for (const std::string command : {"reset halt", "reset", "reset run"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Request("qRcmd," + Hex(command)), "OK");
        EXPECT_EQ(Request("p0"), WireWord(0));
        EXPECT_EQ(RunRequest("?"), StopAt("05", 0));
        EXPECT_EQ(Request("m" + HexAddress(kController + 0x0C) + ",4"), WireWord(0));
        EXPECT_EQ(Request("m" + HexAddress(kCode) + ",14"), Hex(kCounting));
        EXPECT_EQ(Request("mfffffff0,4"), Word(kIdentificationWord, true));
    }

    ASSERT_EQ(WriteRegister(0, 0x1234), "OK");
    EXPECT_EQ(Request("qRcmd," + Hex("selftest")),
              "O" + Hex("tolsim: unknown monitor command 'selftest'; the commands are: reset, reset halt, "
                        "reset run\n"));
    EXPECT_EQ(m_pClient->NextReply(), "E01");
    EXPECT_EQ(Request("p0"), WireWord(0x1234));
}

}  // namespace
}  // namespace tolsim_test
