// tolsim --flash-map: the memory map of the chip the configuration tree describes, and GDB's flash packets,
// whose vFlashDone programs the chip through the plug-in and leaves the core as the client had it.
#include <sstream>

#include "TolsimFixture.h"

namespace tolsim_test {
namespace {

// The reply without a memory map. With one, the same text is followed by the memory map feature,
// so both cases compare against this constant.
constexpr const char* kSupported =
    "PacketSize=4000;QStartNoAckMode+;qXfer:features:read+;vContSupported+;hwbreak+";

// Write() only hands bytes to the server, which collects them; the chip changes at vFlashDone, so
// the tests read memory back after that.
class TolsimFlashMapTest : public TolsimFixture {
  protected:
    // The data is binary, so bytes that have a meaning in the framing, such as # and $, are
    // escaped. A string literal passed here must hold no zero byte, because its conversion to
    // std::string would stop there.
    std::string Write(uint32_t address, const std::string& bytes) {
        return Request("vFlashWrite:" + HexAddress(address) + ":" +
                       remote::EscapeBinary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    // Ends tolsim (k) and returns what it wrote.
    ProcessEnd Kill() {
        // A kill request has no reply to wait for, so it is sent raw instead of through Request().
        m_pClient->SendRaw(remote::FramePacket("k"));
        return m_pProcess->Finish();
    }
    // The core registers as the client reads them.
    std::string Registers() {
        std::string values;
        // 0 to 15 are r0 to r15, and 16 (p10 in hex) is the CPSR.
        for (unsigned number = 0; number <= 16; ++number) {
            values += Request("p" + HexAddress(number)) + " ";
        }
        return values;
    }
};

TEST_F(TolsimFlashMapTest, OffersTheMemoryMapOfAChipTheTreeDescribes) {
    Start("tv5701-r4be", {"--flash-map"});
    EXPECT_EQ(Request("qSupported:multiprocess+;xmlRegisters=arm"),
              std::string(kSupported) + ";qXfer:memory-map:read+");
    // Flash that is contiguous is still split where the block size changes: 0x20000 bytes in
    // blocks of 0x8000 make 4 blocks, and the next region starts right there with blocks of
    // 0x20000.
    EXPECT_EQ(m_pClient->ReadObject("qXfer:memory-map:read::"),
              "<?xml version=\"1.0\"?>\n"
              "<!DOCTYPE memory-map PUBLIC \"+//IDN gnu.org//DTD GDB Memory Map V1.0//EN\"\n"
              "                            \"http://sourceware.org/gdb/gdb-memory-map.dtd\">\n"
              "<memory-map>\n"
              "  <memory type=\"flash\" start=\"0x00000000\" length=\"0x20000\">\n"
              "    <property name=\"blocksize\">0x8000</property>\n"
              "  </memory>\n"
              "  <memory type=\"flash\" start=\"0x00020000\" length=\"0x2E0000\">\n"
              "    <property name=\"blocksize\">0x20000</property>\n"
              "  </memory>\n"
              "  <memory type=\"ram\" start=\"0x08000000\" length=\"0x40000\"/>\n"
              "  <memory type=\"flash\" start=\"0xF0200000\" length=\"0x40000\">\n"
              "    <property name=\"blocksize\">0x4000</property>\n"
              "  </memory>\n"
              "</memory-map>\n");
    // An offset that is not hex is an error, not the empty reply, which would say that the object
    // is unsupported.
    EXPECT_EQ(Request("qXfer:memory-map:read::zz"), "E00");

    // A chip that no description of the tree matches gets no map: the server answers as without one.
    Start("unknown-device", {"--flash-map"});
    EXPECT_EQ(Request("qSupported:multiprocess+;xmlRegisters=arm"), kSupported);
    EXPECT_EQ(Request("qXfer:memory-map:read::0,40"), "");
    // Empty, not E01: without a map the server does not know the flash packets at all, so even an
    // address that is flash on another chip is not judged.
    EXPECT_EQ(Request("vFlashErase:0,8000"), "");
    const ProcessEnd end = Kill();
    EXPECT_TRUE(Contains(end.sErr, "describes no device that matches the target unknown-device")) << end.sErr;
}

TEST_F(TolsimFlashMapTest, ALoadProgramsTheChipAndLeavesTheCoreAsItWas) {
    // With --once the server ends after its one client detaches, which lets Finish() below return.
    Start("tv5701-r4be", {"--flash-map", "--once"});
    // Distinct values in r5, the stack pointer and the PC, so that a load which left its own
    // values there would show when the registers are compared.
    ASSERT_EQ(WriteRegister(5, 0x12345678), "OK");
    ASSERT_EQ(WriteRegister(13, 0x08003000), "OK");
    ASSERT_EQ(WriteRegister(15, 0x00000100), "OK");
    const std::string before = Registers();
    EXPECT_EQ(Write(0x0, "\xAA\xBB\xCC\xDD"), "OK");
    EXPECT_EQ(Request("vFlashDone"), "OK");
    EXPECT_EQ(Request("m0,4"), "aabbccdd");
    // The next load erases the sector it writes, as GDB's erase of the block asked.
    EXPECT_EQ(Request("vFlashErase:0,8000"), "OK");
    EXPECT_EQ(Request("vFlashErase:8000000,100"), "E01") << "RAM is no flash";
    // Covers 0x100 to 0x107 with 11 22 23 24 7d 2a 33 44. The next write replaces the 7d 2a at
    // 0x104 with 55 66, which gives the 1122232455663344 read below.
    EXPECT_EQ(Write(0x100, "\x11\x22#$}*\x33\x44"), "OK");
    EXPECT_EQ(Write(0x104, "\x55\x66"), "OK");
    EXPECT_EQ(Request("vFlashDone"), "OK");
    EXPECT_EQ(Request("m100,8"), "1122232455663344");
    // The first load's bytes are gone because 0x0 and 0x100 share the sector 0x0 to 0x7FFF.
    EXPECT_EQ(Request("m0,4"), "ffffffff");
    EXPECT_EQ(Registers(), before);
    EXPECT_EQ(Request("D"), "OK");
    const ProcessEnd end = m_pProcess->Finish();
    EXPECT_TRUE(Contains(end.sOut, "Programming (4 B) ...\n")) << end.sOut;
    // 8 B although 10 bytes were sent: the two that overlap count once.
    EXPECT_TRUE(Contains(end.sOut, "Programming (8 B) ...\n")) << end.sOut;

    // Started without --fresh, so the flash comes from the state file the first run left.
    Start("tv5701-r4be", {}, false);
    EXPECT_EQ(Request("m100,8"), "1122232455663344") << "kept in the state file";
}

// A load compares each sector it touches first and leaves out those that hold what it would leave there.
TEST_F(TolsimFlashMapTest, ALoadProgramsOnlyTheSectorsThatChangeAndSaysSo) {
    Start("tv5701-r4be", {"--flash-map"});
    const auto load = [&](const std::string& second) {
        EXPECT_EQ(Write(0x0, "\x01\x02\x03\x04"), "OK");
        EXPECT_EQ(Write(0x8000, second), "OK");
        EXPECT_EQ(Request("vFlashDone"), "OK");
    };
    // The first load programs 4 + 2 = 6 bytes in two sectors, the second finds both unchanged, and
    // the third differs only in the sector at 0x8000.
    load("\x05\x06");
    load("\x05\x06");
    load("\x07\x08");
    EXPECT_EQ(Request("m0,4"), "01020304");
    EXPECT_EQ(Request("m8000,4"), "0708ffff");
    const ProcessEnd end = Kill();
    // Each load's progress phases and summary, in order, the time and rate left out.
    std::vector<std::string> shown;
    std::istringstream lines(end.sOut);
    for (std::string line; std::getline(lines, line);) {
        const size_t in = line.find(" in ");
        if (line.rfind("erased ", 0) == 0 && in != std::string::npos) {
            // Cuts from " in " through the closing parenthesis, as the time and rate differ from
            // run to run. What follows, such as ", verified", is kept.
            shown.push_back(line.substr(0, in) + " ..." + line.substr(line.find(')', in) + 1));
        } else if (line.rfind("Programming (", 0) == 0) {
            shown.push_back(line);
        }
    }
    // The second load has no "Programming" line, since it had nothing to program.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Programming (6 B) ...", "erased 2 sectors, programmed 6 bytes ..., verified",
                         "erased 0 sectors, programmed 0 bytes ..., 2 sectors unchanged, verified",
                         "Programming (2 B) ...",
                         "erased 1 sector, programmed 2 bytes ..., 1 sector unchanged, verified"}))
        << end.sOut;
}

TEST_F(TolsimFlashMapTest, AFailedLoadIsAnErrorAndTheNextLoadWorks) {
    // Makes the erase of the sector at 0x8000 fail, so a load that touches it fails while other
    // sectors still work.
    Start("tv5701-r4be", {"--flash-map", "--fail-sector", "0x8000"});
    const std::string before = Registers();
    EXPECT_EQ(Write(0x8000, "\x01\x02\x03\x04"), "OK");
    EXPECT_EQ(Request("vFlashDone"), "E01");
    EXPECT_EQ(Request("m8000,4"), "ffffffff");
    EXPECT_EQ(Registers(), before);
    // This load succeeds only if the failed one left nothing behind: bytes still held for 0x8000
    // would run into the failing sector again.
    EXPECT_EQ(Write(0x0, "\x05\x06\x07\x08"), "OK");
    EXPECT_EQ(Request("vFlashDone"), "OK");
    EXPECT_EQ(Request("m0,4"), "05060708");
    EXPECT_EQ(Request("m8000,4"), "ffffffff");
    const ProcessEnd end = Kill();
    EXPECT_TRUE(Contains(end.sErr,
                         "tolflash: error: GDB's load failed: programming 0x4 bytes at 0x00008000: Algorithm "
                         "indicated it failed to erase sector"))
        << end.sErr;

    // Kill() has ended the first run, so the state file is free. 0x8004 lies inside the sector
    // that starts at 0x8000, and is refused as a usage error before anything is served.
    const ProcessEnd wrong =
        RunTolsim({"--fail-sector", "0x8004", "--state", State(), "--gdb", "127.0.0.1:0", "--fresh"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(Contains(
        wrong.sErr, "--fail-sector: 0x00008004 is not the first address of a sector of the chip tv5701-r4be"))
        << wrong.sErr;
}

}  // namespace
}  // namespace tolsim_test
