// The TCP stream over loopback sockets: addresses, a refused connection, bytes both ways, a server that
// closes the connection or says nothing.
#include <gtest/gtest.h>

#include <chrono>

#include "LoopbackListener.h"
#include "RemoteTesting.h"
#include "remote/GdbRemoteClient.h"
#include "remote/TcpStream.h"

namespace {

using namespace std::chrono_literals;
using remote::ReadStatus;
using remote::ServerAddress;
using remote_testing::ErrorText;
using test_support::LoopbackListener;

// Runs the stream against a listener in the same process, so that a test plays both ends of the
// connection. The order is fixed by that: the listener exists first, ConnectTcp() connects to its
// port, and Accept() then picks the connection up before the listener sends, receives or hangs up.
// Failures to connect and failures of a client on top of the stream are checked by their message
// text.
ServerAddress Loopback(uint16_t port) {
    return {"127.0.0.1", port};
}

TEST(TcpStreamTest, ServerAddresses) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: not an address
        uint16_t port;
    };
    // The port has to be 1 to 65535 and digits to the end, so 0, 65536 and "33a" are refused. An
    // IPv6 host needs its brackets, since "::1:3333" does not tell where the host ends.
    const Case cases[] = {
        {"127.0.0.1:3333", "127.0.0.1", 3333},
        {"localhost:65535", "localhost", 65535},
        {"[::1]:2331", "::1", 2331},
        {"3333", nullptr, 0},
        {":3333", nullptr, 0},
        {"board:", nullptr, 0},
        {"board:0", nullptr, 0},
        {"board:65536", nullptr, 0},
        {"board:99999999999", nullptr, 0},
        {"board:33a", nullptr, 0},
        {"::1:3333", nullptr, 0},
        {"[]:3333", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::optional<ServerAddress> address = remote::ParseServerAddress(c.text);
        ASSERT_EQ(address.has_value(), c.host != nullptr) << c.text;
        if (address) {
            EXPECT_EQ(address->sHost, c.host);
            EXPECT_EQ(address->usPort, c.port);
            // The text form round-trips, with the brackets put back around an IPv6 host.
            EXPECT_EQ(remote::AddressText(*address), c.text);
        }
    }
}

TEST(TcpStreamTest, ARefusedConnectionNamesTheServerAndTheReason) {
    LoopbackListener listener;
    const uint16_t port = listener.Port();
    // The port number was taken while the listener was open; after the close nothing listens
    // there, and the connection is refused at once instead of timing out.
    listener.Close();
    EXPECT_EQ(ErrorText([&] { remote::ConnectTcp(Loopback(port), 5s); }),
              "cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
}

TEST(TcpStreamTest, BytesGoBothWaysUntilTheServerCloses) {
    LoopbackListener listener;
    const std::unique_ptr<remote::ByteStream> stream = remote::ConnectTcp(Loopback(listener.Port()), 5s);
    EXPECT_EQ(stream->Peer(), "127.0.0.1:" + std::to_string(listener.Port()));
    listener.Accept();
    EXPECT_TRUE(stream->Write("$g#67"));
    EXPECT_EQ(listener.Received(), "$g#67");
    listener.Send("+$OK#9a");
    std::string received;
    // TCP keeps no message boundaries, so the 7 bytes may arrive in several reads.
    while (received.size() < 7) {
        const remote::ReadResult read = stream->Read(1s);
        ASSERT_EQ(read.status, ReadStatus::kData);
        received += read.sBytes;
    }
    EXPECT_EQ(received, "+$OK#9a");
    listener.Hang();
    EXPECT_EQ(stream->Read(1s).status, ReadStatus::kClosed);
}

TEST(TcpStreamTest, ASilentServerTimesOutAndAClosedOneIsNamed) {
    LoopbackListener listener;
    const std::string peer = "127.0.0.1:" + std::to_string(listener.Port());
    // 5 s is the limit for connecting, 50 ms the client's limit for an answer.
    remote::GdbRemoteClient silent(remote::ConnectTcp(Loopback(listener.Port()), 5s), 50ms);
    listener.Accept();
    EXPECT_EQ(ErrorText([&] { silent.QuerySupported(); }),
              "the GDB server at " + peer + " did not answer within 50 ms");

    listener.Hang();
    // The same client is asked again after its timeout and now reports the closed connection, not
    // another timeout.
    EXPECT_EQ(ErrorText([&] { silent.QuerySupported(); }),
              "the GDB server at " + peer + " closed the connection");
}

}  // namespace
