// tolflash's reset of a board behind a GDB server sends the server's commands for the mode asked: those that
// reset and halt, or those that reset and leave the core running.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ResetServerReplies.h"
#include "TolflashFixture.h"
#include "remote/Packet.h"
#include "remote/TcpListener.h"

namespace {

using cli_test::Contains;

// What the server answers: OK to a monitor command and to the detach, else what it answers on the way.
std::string Answer(const std::string& packet) {
    const bool accepted = packet.compare(0, 6, "qRcmd,") == 0 || packet.compare(0, 1, "D") == 0;
    return accepted ? "OK" : cli_test::ResetServerReply(packet);
}

// Answers tolflash until it closes the connection; the monitor commands it sent, as text.
std::vector<std::string> MonitorCommandsServed(remote::ByteStream& connection) {
    std::vector<std::string> commands;
    remote::PacketReader reader;
    for (;;) {
        const remote::ReadResult got = connection.Read(std::chrono::seconds(30));
        if (got.status != remote::ReadStatus::kData) {
            return commands;
        }
        reader.Feed(got.sBytes.data(), got.sBytes.size());
        while (std::optional<remote::StreamEvent> event = reader.Next()) {
            if (event->kind != remote::StreamEvent::Kind::kPacket) {
                continue;
            }
            if (event->sPayload.compare(0, 6, "qRcmd,") == 0) {
                const std::optional<std::vector<uint8_t>> text = remote::HexBytes(event->sPayload.substr(6));
                commands.emplace_back(text ? std::string(text->begin(), text->end()) : "?");
            }
            if (!connection.Write("+" + remote::FramePacket(Answer(event->sPayload)))) {
                return commands;
            }
        }
    }
}

class TolflashGdbResetTest : public cli_test::ToolFixture {};

TEST_F(TolflashGdbResetTest, SendsTheServersCommandsForTheModeAsked) {
    const struct {
        const char* server;
        const char* mode;
        std::vector<std::string> commands;
        const char* summary;
    } cases[] = {
        {"openocd", "halt", {"reset halt"}, "target reset and halted"},
        {"openocd", "run", {"reset run"}, "target reset and running"},
        {"jlink", "halt", {"reset", "halt"}, "target reset and halted"},
        {"jlink", "run", {"reset", "go"}, "target reset and running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + ", reset to " + c.mode);
        remote::TcpListener listener({"127.0.0.1", 0});
        cli_test::ToolProcess tolflash({"reset", "--gdb", listener.BoundAddress(), "--gdb-server", c.server,
                                        "--core", "r4le", "--reset", c.mode},
                                       m_directory.Path());
        const std::unique_ptr<remote::ByteStream> server = listener.Accept(std::chrono::seconds(60));
        ASSERT_TRUE(server) << tolflash.Finish().sErr;
        EXPECT_EQ(MonitorCommandsServed(*server), c.commands);
        const test_support::ProcessEnd end = tolflash.Finish();
        EXPECT_EQ(end.exitCode, 0) << end.sErr;
        EXPECT_TRUE(Contains(end.sOut, c.summary)) << end.sOut;
    }
}

}  // namespace
