// The proxy's acknowledgments on either side end only when the server agrees to QStartNoAckMode: GDB's
// packets and the server's replies go on being acknowledged after a refusal or an empty answer.
#include <gtest/gtest.h>

#include <sstream>

#include "Console.h"
#include "GdbProxy.h"
#include "MockGdbServer.h"
#include "remote/Packet.h"

namespace {

// GDB's side of the proxy: its packets all at once, then the connection closed; what the proxy sends it is
// kept.
class ScriptedGdb : public remote::ByteStream {
  public:
    explicit ScriptedGdb(std::string script) : m_sScript(std::move(script)) {}

    bool Write(std::string_view bytes) override {
        m_sReceived += bytes;
        return true;
    }
    remote::ReadResult Read(std::chrono::milliseconds) override {
        if (m_sScript.empty()) {
            return {remote::ReadStatus::kClosed, {}};
        }
        remote::ReadResult result{remote::ReadStatus::kData, {}};
        result.sBytes.swap(m_sScript);
        return result;
    }
    const std::string& Peer() const override { return m_sPeer; }

    const std::string& Received() const { return m_sReceived; }

  private:
    std::string m_sScript;
    std::string m_sReceived;
    std::string m_sPeer = "gdb";
};

TEST(GdbProxyAcknowledgmentTest, AcknowledgmentsEndOnlyWhenTheServerAgrees) {
    using remote::FramePacket;
    struct Case {
        const char* answer;      // the server's to QStartNoAckMode
        std::string gdbGets;     // what the proxy sends GDB
        const char* serverGets;  // the proxy's acknowledgments to the server
    };
    const std::string memory = FramePacket("01020304");
    const Case cases[] = {
        {"OK", "+" + FramePacket("OK") + memory, "+"},
        {"E01", "+" + FramePacket("E01") + "+" + memory, "++"},
        {"", "+" + FramePacket("") + "+" + memory, "++"},
    };
    for (const Case& c : cases) {
        test_support::MockGdbServer server;
        server.Expect("QStartNoAckMode", c.answer).Expect("m0,4", "01020304");
        ScriptedGdb gdb(FramePacket("QStartNoAckMode") + "+" + FramePacket("m0,4") + "+");
        tolflash::SettingLayers layers;
        layers.commandLine.values["tree"] = TOLVARIC_SHIPPED_TREE;
        std::ostringstream out;
        tolflash::Console console(flashkit::ConsoleMode::kQuiet, out, out);
        tolflash::GdbProxy proxy(gdb, server.Connect(), tolflash::GdbTargetRequest{}, layers,
                                 std::chrono::seconds(10), console);
        proxy.Serve();
        EXPECT_EQ(gdb.Received(), c.gdbGets) << c.answer;
        EXPECT_EQ(server.Acks(), c.serverGets) << c.answer;
    }
}

}  // namespace
