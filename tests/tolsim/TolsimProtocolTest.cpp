// The packets that do not run the target: features and the target description, acknowledgments, a packet
// past the bound, memory (RAM, flash cells, the flash controller) and registers.
#include <regex>

#include "TolsimFixture.h"

namespace tolsim_test {
namespace {

using TolsimProtocolTest = TolsimFixture;

TEST_F(TolsimProtocolTest, AnnouncesItsFeaturesAndDescribesTheCoreItRuns) {
    for (const std::string chip : {"tv5701-r4be", "tv5703-m3be"}) {
        SCOPED_TRACE(chip);
        Start(chip);
        EXPECT_EQ(Request("qSupported:multiprocess+;swbreak+;xmlRegisters=arm"),
                  "PacketSize=4000;QStartNoAckMode+;qXfer:features:read+;vContSupported+;hwbreak+");
        const std::string xml = m_pClient->ReadObject("qXfer:features:read:target.xml:");
        EXPECT_TRUE(Contains(xml, "<feature name=\"org.gnu.gdb.arm.core\">")) << xml;
        // The M3 runs on the R5 model too: a CPSR, no M-profile xPSR.
        const std::regex reg("<reg name=\"(\\w+)\" bitsize=\"32\" regnum=\"(\\d+)\"");
        std::string names;
        for (std::sregex_iterator it(xml.begin(), xml.end(), reg), end; it != end; ++it) {
            names += (*it)[1].str() + "=" + (*it)[2].str() + " ";
        }
        EXPECT_EQ(names,
                  "r0=0 r1=1 r2=2 r3=3 r4=4 r5=5 r6=6 r7=7 r8=8 r9=9 r10=10 r11=11 r12=12 sp=13 lr=14 pc=15 "
                  "cpsr=16 ");
        EXPECT_EQ(Request("qXfer:features:read:target.xml:" + HexAddress(xml.size()) + ",40"), "l");
        EXPECT_EQ(Request("qXfer:features:read:other.xml:0,40"), "E00");
        EXPECT_EQ(Request("qXfer:features:read:target.xml:zz"), "E00");
        // What the server does not serve gets the empty reply.
        EXPECT_EQ(Request("qTStatus"), "");
        EXPECT_EQ(Request("Z2,8000000,4"), "");
        EXPECT_EQ(Request("vMustReplyEmpty"), "");
    }
}

TEST_F(TolsimProtocolTest, AcknowledgesUntilNoAckModeAndRepeatsARepliesOnRequest) {
    Start();
    const std::string idWord = Word(kIdentificationWord, true);
    // A packet whose checksum is wrong is asked for again, and only the good one is answered.
    m_pClient->SendRaw("$mfffffff0,4#00");
    std::optional<remote::StreamEvent> event = m_pClient->NextEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, remote::StreamEvent::Kind::kNack);
    m_pClient->SendRaw(remote::FramePacket("mfffffff0,4"));
    event = m_pClient->NextEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, remote::StreamEvent::Kind::kAck);
    EXPECT_EQ(m_pClient->NextReply(), idWord);
    // A reply the client did not get whole is sent again.
    m_pClient->SendRaw(std::string(1, remote::kNack));
    EXPECT_EQ(m_pClient->NextReply(), idWord);

    EXPECT_EQ(m_pClient->StartNoAckMode(), "OK");
    m_pClient->SendRaw(remote::FramePacket("mfffffff0,4"));
    event = m_pClient->NextEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, remote::StreamEvent::Kind::kPacket);
    EXPECT_EQ(event->sPayload, idWord);
}

// A client whose packet runs past the bound is dropped, and the next client is served.
TEST_F(TolsimProtocolTest, AClientWhosePacketNeverEndsIsDroppedAndTheNextServed) {
    Start();
    m_pClient->SendRaw("$" + std::string(remote::kLargestPayload + 0x10000, 'a'));
    EXPECT_TRUE(m_pClient->ClosedByServer());
    RspClient next(m_pProcess->Port());
    ASSERT_TRUE(next.Connected());
    EXPECT_EQ(next.Request("mfffffff0,4"), Word(kIdentificationWord, true));
    next.SendRaw(remote::FramePacket("k"));
    const ProcessEnd end = m_pProcess->Finish();
    EXPECT_EQ(end.exitCode, 0) << end.sErr;
    EXPECT_TRUE(Contains(end.sOut, "tolsim: client gone\n")) << end.sOut;
}

TEST_F(TolsimProtocolTest, WritesAndReadsRamInHexAndBinary) {
    Start();
    // Bytes that the binary encoding escapes, and the interrupt byte inside a packet.
    const std::string binary = std::string("#$}*\x03", 5) + std::string("\x00\xff", 2) + "+-";
    ASSERT_EQ(Request("X8002000,9:" +
                      remote::EscapeBinary(reinterpret_cast<const uint8_t*>(binary.data()), binary.size())),
              "OK");
    EXPECT_EQ(Request("m8002000,9"), Hex(binary));
    EXPECT_EQ(Request("M8002001,3:a1b2c3"), "OK");
    EXPECT_EQ(Request("m8002000,4"), "23a1b2c3");
    EXPECT_EQ(Request("X8002000,0:"), "OK");
    EXPECT_EQ(Request("mfffffff0,4"), Word(kIdentificationWord, true));

    // Malformed writes change nothing.
    EXPECT_EQ(Request("M8002000,2:a1"), "E00");
    EXPECT_EQ(Request("M8002000,1:zz"), "E00");
    EXPECT_EQ(Request("M8002000,1"), "E00");
    EXPECT_EQ(Request("m8002000"), "E00");
    EXPECT_EQ(Request("m8002000,4"), "23a1b2c3");
    // Unmapped memory and the end of the address space.
    EXPECT_EQ(Request("m20000000,4"), "E01");
    EXPECT_EQ(Request("mfffffffe,4"), "E01");
    EXPECT_EQ(Request("m100000000,4"), "E01");
}

TEST_F(TolsimProtocolTest, RefusesPlainWritesToFlashAndLeavesItUnchanged) {
    Start();
    EXPECT_EQ(Request("M0,4:00000000"), "E01");
    EXPECT_EQ(Request("X100,2:ab"), "E01");
    // The data flash bank as well.
    EXPECT_EQ(Request("Mf0200000,4:00000000"), "E01");
    EXPECT_EQ(Request("m0,4"), "ffffffff");
    EXPECT_EQ(Request("m100,2"), "ffff");
    EXPECT_EQ(Request("mf0200000,4"), "ffffffff");
}

TEST_F(TolsimProtocolTest, ReachesTheFlashControllerWithAlignedWordsOnly) {
    Start();
    const std::string address = HexAddress(kController + 4);
    ASSERT_EQ(Request("M" + address + ",4:" + WireWord(0x00000100)), "OK");
    EXPECT_EQ(Request("m" + address + ",4"), WireWord(0x00000100));
    EXPECT_EQ(Request("m" + address + ",2"), "E01");
    EXPECT_EQ(Request("M" + HexAddress(kController + 6) + ",4:" + WireWord(0)), "E01");
    EXPECT_EQ(Request("m" + address + ",4"), WireWord(0x00000100));
}

TEST_F(TolsimProtocolTest, ReadsAndWritesRegistersInTheTargetsByteOrder) {
    for (const std::string chip : {"tv5701-r4be", "tv5702-r4le"}) {
        SCOPED_TRACE(chip);
        Start(chip);
        ASSERT_EQ(WriteRegister(1, 0x11223344), "OK");
        EXPECT_EQ(Request("p1"), WireWord(0x11223344));
        const std::string all = Request("g");
        ASSERT_EQ(all.size(), 17u * 8);
        EXPECT_EQ(all.substr(8, 8), WireWord(0x11223344));

        // G writes every register; the PC keeps no Thumb bit.
        std::string written;
        for (uint32_t number = 0; number < 16; ++number) {
            written += WireWord(0x08000100 + 4 * number);
        }
        written += all.substr(16 * 8);
        ASSERT_EQ(Request("G" + written), "OK");
        EXPECT_EQ(Request("g"), written);
        EXPECT_EQ(WriteRegister(15, 0x08000201), "OK");
        EXPECT_EQ(Request("pf"), WireWord(0x08000200));

        EXPECT_EQ(Request("p11"), "E01");
        EXPECT_EQ(Request("P11=" + WireWord(0)), "E01");
        EXPECT_EQ(Request("P1=123"), "E00");
        EXPECT_EQ(Request("G" + written.substr(8)), "E00");
        EXPECT_EQ(Request("p1"), WireWord(0x08000104));
    }
}

TEST_F(TolsimProtocolTest, RegistersWrittenWithAModeChangeAreThoseOfTheNewMode) {
    for (const std::string chip : {"tv5701-r4be", "tv5702-r4le"}) {
        SCOPED_TRACE(chip);
        Start(chip);
        std::string all = Request("g");
        ASSERT_EQ(all.size(), 17u * 8);
        ASSERT_NE(all.substr(16 * 8), WireWord(0x000000DF)) << "the test needs a mode other than System";
        // System mode, with SP and LR of its own: the mode must be in place before they are written, or
        // they land in the bank of the mode that is left.
        all.replace(13 * 8, 8, WireWord(0x08002F00));
        all.replace(14 * 8, 8, WireWord(0x08001234));
        all.replace(16 * 8, 8, WireWord(0x000000DF));
        ASSERT_EQ(Request("G" + all), "OK");
        EXPECT_EQ(Request("g"), all);
    }
}

}  // namespace
}  // namespace tolsim_test
