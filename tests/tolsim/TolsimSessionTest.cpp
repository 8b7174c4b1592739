// The life of the server: clients one after another, detach and kill, the flash kept in the state file
// (on detach, on kill, on exit), the counters line.
#include <signal.h>

#include <filesystem>

#include "TolsimFixture.h"

namespace tolsim_test {
namespace {

constexpr uint32_t kProgrammed = 0x00000100;

class TolsimSessionTest : public TolsimFixture {
  protected:
    // Programs one flash word through the flash controller's registers, as an algorithm would.
    void Program(uint32_t address, uint32_t value) {
        const auto put = [&](uint32_t offset, uint32_t word) {
            EXPECT_EQ(Request("M" + HexAddress(kController + offset) + ",4:" + WireWord(word)), "OK");
        };
        put(0x04, address);                                                            // ADDRESS
        put(0x08, value);                                                              // DATA
        put(0x00, 0x01);                                                               // COMMAND: PROGRAM
        EXPECT_EQ(Request("m" + HexAddress(kController + 0x54) + ",4"), WireWord(0));  // STATUS
    }
};

TEST_F(TolsimSessionTest, DetachKeepsTheFlashAndServesTheNextClient) {
    Start("tv5701-r4be", {"--latency-ms", "1"});
    Program(kProgrammed, 0x12345678);
    // The word's bytes are in the target's byte order.
    EXPECT_EQ(Request("m100,4"), "12345678");
    EXPECT_EQ(Request("D"), "OK");
    EXPECT_TRUE(m_pClient->ClosedByServer());

    RspClient next(m_pProcess->Port());
    ASSERT_TRUE(next.Connected());
    EXPECT_EQ(next.Request("m100,4"), "12345678");
    next.SendRaw(remote::FramePacket("k"));
    const ProcessEnd end = m_pProcess->Finish();
    EXPECT_EQ(end.exitCode, 0) << end.sErr;
    EXPECT_TRUE(Contains(end.sOut, "client detached")) << end.sOut;

    // The next run of the chip finds what the controller programmed in its state file.
    Start("tv5701-r4be", {}, false);
    EXPECT_EQ(Request("m100,4"), "12345678");
    EXPECT_EQ(Request("m104,4"), "ffffffff");
}

TEST_F(TolsimSessionTest, OnceServesOneClientAndCountsWhatItMoved) {
    Start("tv5702-r4le", {"--once"});
    EXPECT_EQ(Request("mfffffff0,4"), Word(kIdentificationWord, false));
    EXPECT_EQ(Request("M8002000,8:0102030405060708"), "OK");
    EXPECT_EQ(Request("D"), "OK");
    const ProcessEnd end = m_pProcess->Finish();
    EXPECT_EQ(end.exitCode, 0) << end.sErr;
    EXPECT_TRUE(
        Contains(end.sOut, "tolsim: packets-received=3 packets-sent=3 memory-read=4 memory-written=8\n"))
        << end.sOut;

    Start("tv5702-r4le", {"--once", "--quiet"});
    EXPECT_EQ(Request("D"), "OK");
    const ProcessEnd quiet = m_pProcess->Finish();
    EXPECT_EQ(quiet.exitCode, 0) << quiet.sErr;
    EXPECT_TRUE(Contains(quiet.sOut, "listening on 127.0.0.1:")) << quiet.sOut;
    EXPECT_FALSE(Contains(quiet.sOut, "packets-received")) << quiet.sOut;
    EXPECT_FALSE(Contains(quiet.sOut, "client")) << quiet.sOut;
}

TEST_F(TolsimSessionTest, KillAndTerminationKeepTheFlash) {
    // k: the server saves and exits at once, without a reply.
    Start();
    Program(kProgrammed, 0x0000FFFF);
    m_pClient->SendRaw(remote::FramePacket("k"));
    EXPECT_TRUE(m_pClient->ClosedByServer());
    EXPECT_EQ(m_pProcess->Finish().exitCode, 0);

    // SIGTERM with a client connected and no detach: saved on the way out.
    Start("tv5701-r4be", {}, false);
    EXPECT_EQ(Request("m100,4"), "0000ffff");
    Program(kProgrammed + 4, 0xA5A5A5A5);
    m_pProcess->Signal(SIGTERM);
    const ProcessEnd end = m_pProcess->Finish();
    EXPECT_EQ(end.exitCode, 0) << end.sErr;
    EXPECT_TRUE(Contains(end.sOut, "packets-received=")) << end.sOut;

    Start("tv5701-r4be", {}, false);
    EXPECT_EQ(Request("m100,8"), "0000ffffa5a5a5a5");
}

// The state file is written through a link to it: the link stays, and the file it leads to holds the flash.
TEST_F(TolsimSessionTest, AStateFileReachedThroughALinkIsTheOneKept) {
    m_directory.MakeDirectory("states");
    std::filesystem::create_symlink("states/real.state", State());
    Start();
    Program(kProgrammed, 0x0000FFFF);
    m_pClient->SendRaw(remote::FramePacket("k"));
    EXPECT_EQ(m_pProcess->Finish().exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(State()));
    ASSERT_TRUE(std::filesystem::is_regular_file(m_directory.Path() + "states/real.state"));
    std::filesystem::remove(State());
    std::filesystem::rename(m_directory.Path() + "states/real.state", State());
    Start("tv5701-r4be", {}, false);
    EXPECT_EQ(Request("m100,4"), "0000ffff");
}

TEST_F(TolsimSessionTest, FreshStartsFromErasedFlash) {
    Start();
    Program(kProgrammed, 0);
    EXPECT_EQ(Request("D"), "OK");
    Start();
    EXPECT_EQ(Request("m100,4"), "ffffffff");
}

}  // namespace
}  // namespace tolsim_test
