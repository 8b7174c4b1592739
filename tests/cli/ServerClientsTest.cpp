// The servers that GDB connects to (tolsim, tolsim --flash-map, tolflash gdb-proxy --listen) serve one client
// at a time: the others that come meanwhile are refused with a text that names the one served, a served
// client that stops in the middle of a packet is dropped, and one idle between packets is not.
#include <set>

#include "GdbSessionFixture.h"
#include "RspClient.h"

namespace {

using cli_test::Contains;
using cli_test::ListeningProcess;
using tolsim_test::RspClient;

// Short, so that the test's idle client stays idle longer than this while the refusals are made.
constexpr const char* kPacketTimeout = "0.5";
constexpr size_t kOthers = 6;
// A refusal comes within a second or two; the bound is generous.
constexpr std::chrono::seconds kRefusalBound(10);

struct Server {
    const char* pName;
    std::vector<std::string> vTolsimArguments;  // --packet-timeout too when tolsim is the server
    bool bProxy;                                // tolflash gdb-proxy --listen in front of tolsim
    // What the refusal says up to the one served, what the server's output says of the drop and the refusals.
    const char* pRefusal;
    const char* pDropped;
    const char* pRefused;
    const char* pConnected;  // what follows the client's address in the line that tells it connected
};

void PrintTo(const Server& server, std::ostream* out) {
    *out << server.pName;
}

uint16_t PortOf(const std::string& address) {
    return static_cast<uint16_t>(std::stoul(address.substr(address.rfind(':') + 1)));
}

class ServerClientsTest : public cli_test::GdbSessionFixture, public ::testing::WithParamInterface<Server> {
  protected:
    // The server of the test's kind, with the short packet time-out; tolsim is its board behind the proxy.
    ListeningProcess& StartServer() {
        std::vector<std::string> tolsimArguments = GetParam().vTolsimArguments;
        if (GetParam().bProxy) {
            m_pTolsim = StartTolsim(tolsimArguments);
            m_pProxy = std::make_unique<ListeningProcess>(
                TOLFLASH_BINARY,
                std::vector<std::string>{"gdb-proxy", "--gdb", m_pTolsim->Address(), "--core", "r4be",
                                         "--listen", "127.0.0.1:0", "--packet-timeout", kPacketTimeout},
                "listening for GDB on ");
            return *m_pProxy;
        }
        // Not quiet: its output tells what became of each client.
        tolsimArguments.insert(tolsimArguments.end(), {"--chip", "tv5701-r4be", "--state", State(), "--fresh",
                                                       "--gdb", "127.0.0.1:0"});
        m_pTolsim =
            std::make_unique<ListeningProcess>(cli_test::TolsimBinary(), tolsimArguments, "listening on ");
        return *m_pTolsim;
    }
    // What the server wrote, once ended as a user ends it.
    std::string Stopped(ListeningProcess& server) {
        const test_support::ProcessEnd end = server.Stop();
        EXPECT_EQ(end.exitCode, 0) << end.sErr;
        return end.sOut + end.sErr;
    }

    std::unique_ptr<ListeningProcess> m_pTolsim;
    std::unique_ptr<ListeningProcess> m_pProxy;
};

TEST_P(ServerClientsTest, OthersAreRefusedNamingTheOneServedWhichIsDroppedWhenItStopsInAPacket) {
    ListeningProcess& server = StartServer();
    ASSERT_FALSE(server.Address().empty());
    const uint16_t port = PortOf(server.Address());
    RspClient served(port);
    ASSERT_TRUE(Contains(served.Request("qSupported"), "PacketSize="));

    // Several at once; the first sends nothing and gets the refusal unasked.
    std::vector<std::unique_ptr<RspClient>> others;
    for (size_t i = 0; i < kOthers; ++i) {
        others.push_back(std::make_unique<RspClient>(port, kRefusalBound));
        ASSERT_TRUE(others.back()->Connected());
        if (i > 0) {
            others.back()->SendRaw(remote::FramePacket("qSupported:multiprocess+"));
        }
    }
    std::set<std::string> refusals;
    for (const std::unique_ptr<RspClient>& other : others) {
        const std::string reply = other->NextReply();
        EXPECT_EQ(reply.rfind(std::string("E.") + GetParam().pRefusal, 0), 0u) << reply;
        EXPECT_TRUE(other->ClosedByServer());
        refusals.insert(reply);
    }
    EXPECT_EQ(refusals.size(), 1u) << "each names the one served";
    EXPECT_TRUE(Contains(*refusals.begin(), "127.0.0.1:")) << *refusals.begin();

    // Idle between packets for longer than the packet time-out, it is still served; in the middle of a
    // packet it is dropped, and the next client is served.
    EXPECT_EQ(served.Request("qAttached"), "1");
    served.SendRaw("$m0,4");
    EXPECT_TRUE(served.ClosedByServer());
    RspClient next(port);
    EXPECT_EQ(next.Request("qAttached"), "1");

    const std::string shown = Stopped(server);
    EXPECT_TRUE(Contains(shown, GetParam().pDropped)) << shown;
    EXPECT_TRUE(Contains(shown, std::to_string(kOthers) + GetParam().pRefused)) << shown;
    // The one named is the one the server says it served.
    const size_t named = refusals.begin()->rfind(" at ") + 4;
    EXPECT_TRUE(Contains(
        shown, refusals.begin()->substr(named, refusals.begin()->find(';') - named) + GetParam().pConnected))
        << shown;
}

// What GDB shows the user it refuses.
TEST_P(ServerClientsTest, GdbShowsTheRefusal) {
    ListeningProcess& server = StartServer();
    ASSERT_FALSE(server.Address().empty());
    RspClient served(PortOf(server.Address()));
    ASSERT_TRUE(Contains(served.Request("qSupported"), "PacketSize="));
    const test_support::ProcessEnd gdb = RunGdb({"target remote " + server.Address()});
    const std::string shown = gdb.sOut + gdb.sErr;
    EXPECT_TRUE(Contains(shown, std::string("Remote failure reply: E.") + GetParam().pRefusal)) << shown;
    EXPECT_EQ(served.Request("qAttached"), "1");
    Stopped(server);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerClientsTest,
    ::testing::Values(Server{"Tolsim",
                             {"--packet-timeout", kPacketTimeout},
                             false,
                             "tolsim: the simulated chip tv5701-r4be is in use by the client at 127.0.0.1:",
                             "tolsim: client dropped: it began a packet and sent nothing more for 0.5 s",
                             " other clients refused while it was served",
                             " connected"},
                      Server{"TolsimFlashMap",
                             {"--flash-map", "--packet-timeout", kPacketTimeout},
                             false,
                             "tolsim: the simulated chip tv5701-r4be is in use by the client at 127.0.0.1:",
                             "tolsim: client dropped: it began a packet and sent nothing more for 0.5 s",
                             " other clients refused while it was served",
                             " connected"},
                      Server{"Proxy",
                             {},
                             true,
                             "tolflash gdb-proxy: the board at 127.0.0.1:",
                             "GDB dropped: it began a packet and sent nothing more for 0.5 s",
                             " other GDB connections refused meanwhile",
                             "\n"}),
    [](const ::testing::TestParamInfo<Server>& info) { return std::string(info.param.pName); });

}  // namespace
