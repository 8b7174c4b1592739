// tolflash in front of a GDB server gone astray: a reply that never ends is given up on once it passes the
// packet bound, and the user is told so.
#include <chrono>

#include "TolflashFixture.h"
#include "remote/Packet.h"
#include "remote/TcpListener.h"

namespace {

using cli_test::Contains;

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

}  // namespace
