// tolflash in front of a GDB server gone astray: a reply that never ends is given up on once it passes the
// packet bound, and a monitor command whose output never ends fails at the reply time; the user is told.
#include <chrono>
#include <thread>

#include "ResetServerReplies.h"
#include "TolflashFixture.h"
#include "remote/Packet.h"
#include "remote/TcpListener.h"

namespace {

using cli_test::Contains;

// Answers tolflash until it sends a monitor command, then sends console output without end: until tolflash
// closes the connection, or at most for `flood`, after which the connection is closed here.
void ServeThenFlood(std::unique_ptr<remote::ByteStream> connection, std::chrono::seconds flood) {
    remote::PacketReader reader;
    for (;;) {
        const remote::ReadResult got = connection->Read(std::chrono::seconds(30));
        if (got.status != remote::ReadStatus::kData) {
            return;
        }
        reader.Feed(got.sBytes.data(), got.sBytes.size());
        while (std::optional<remote::StreamEvent> event = reader.Next()) {
            if (event->kind != remote::StreamEvent::Kind::kPacket) {
                continue;
            }
            if (event->sPayload.compare(0, 6, "qRcmd,") == 0) {
                const std::string output = "+" + remote::FramePacket("O7469636b0a");  // "tick\n"
                const auto end = std::chrono::steady_clock::now() + flood;
                while (std::chrono::steady_clock::now() < end && connection->Write(output)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return;
            }
            if (!connection->Write("+" + remote::FramePacket(cli_test::ResetServerReply(event->sPayload)))) {
                return;
            }
        }
    }
}

class TolflashServerAstrayTest : public cli_test::ToolFixture {};

TEST_F(TolflashServerAstrayTest, AReplyThatNeverEndsIsGivenUpOnPastTheBound) {
    remote::TcpListener listener({"127.0.0.1", 0});
    cli_test::ToolProcess tolflash({"info", "--gdb", listener.BoundAddress()}, m_directory.Path());
    const std::unique_ptr<remote::ByteStream> server = listener.Accept(std::chrono::seconds(60));
    ASSERT_TRUE(server) << tolflash.Finish().sErr;
    // The qSupported request acknowledged, and a reply begun that goes on past the bound.
    const std::string piece(size_t{64} << 10, '0');
    bool open = server->Write("+$");
    for (size_t sent = 0; open && sent <= remote::kLargestPayload; sent += piece.size()) {
        open = server->Write(piece);
    }
    const test_support::ProcessEnd end = tolflash.Finish();
    EXPECT_EQ(end.exitCode, 1) << end.sErr;
    EXPECT_TRUE(Contains(end.sErr, "the GDB server at " + listener.BoundAddress() +
                                       " sent a packet longer than 2097152 bytes"))
        << end.sErr;
}

TEST_F(TolflashServerAstrayTest, AMonitorCommandWhoseOutputNeverEndsFailsAtTheReplyTime) {
    remote::TcpListener listener({"127.0.0.1", 0});
    cli_test::ToolProcess tolflash(
        {"reset", "--gdb", listener.BoundAddress(), "--core", "r4be", "--gdb-timeout", "0.2"},
        m_directory.Path());
    std::unique_ptr<remote::ByteStream> server = listener.Accept(std::chrono::seconds(60));
    ASSERT_TRUE(server) << tolflash.Finish().sErr;
    ServeThenFlood(std::move(server), std::chrono::seconds(20));
    const test_support::ProcessEnd end = tolflash.Finish();
    EXPECT_EQ(end.exitCode, 1) << end.sErr;
    EXPECT_TRUE(
        Contains(end.sErr, "the GDB server at " + listener.BoundAddress() + " did not answer within 200 ms"))
        << end.sErr;
}

}  // namespace
