// The client against the scripted server: each operation's exchange packet by packet, acknowledgments both
// ways, the fallbacks, the link's failures and replies that make no sense.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "EndlessStream.h"
#include "MockGdbServer.h"
#include "RemoteTesting.h"
#include "remote/GdbRemoteClient.h"
#include "remote/Packet.h"

namespace {

using namespace std::chrono_literals;
using remote::GdbRemoteClient;
using remote::StopReply;
using remote_testing::ErrorText;
using test_support::EndlessStream;
using test_support::MockGdbServer;

// The feature request that QuerySupported sends. Tests script it before they call that method,
// either directly or through Connected().
constexpr const char* kSupportedRequest = "qSupported:multiprocess+;xmlRegisters=arm;vContSupported+";

// Holds one scripted server and, for tests that use Connected(), one client on it. A test scripts
// a request and its reply first and then calls the client method that sends it.
class GdbRemoteClientTest : public ::testing::Test {
  protected:
    // A client that has learnt the packet size `packetSize` (hex) from qSupported.
    GdbRemoteClient& Connected(const std::string& packetSize = "1000") {
        // The size is hexadecimal: the default "1000" means 4096 characters, and "40" means 64.
        // This exchange also counts as one sent packet and one acknowledgment, which later checks
        // on counts and acks include.
        server.Expect(kSupportedRequest, "PacketSize=" + packetSize);
        m_client = std::make_unique<GdbRemoteClient>(server.Connect(), 5s);
        m_client->QuerySupported();
        return *m_client;
    }

    // Declared before m_client, so the client is destroyed first and the server outlives it.
    MockGdbServer server;

  private:
    std::unique_ptr<GdbRemoteClient> m_client;
};

TEST_F(GdbRemoteClientTest, NegotiatesFeaturesAndNoAckMode) {
    server
        .Expect(kSupportedRequest,
                "PacketSize=47ff;QStartNoAckMode+;qXfer:features:read+;qXfer:memory-map:read+;multiprocess+;"
                "vContSupported+;swbreak+;qRelocInsn-")
        .Expect("QStartNoAckMode", "OK")
        .Expect("m0,4", "01020304");
    GdbRemoteClient client(server.Connect(), 5s);
    const remote::ServerFeatures& features = client.QuerySupported();
    EXPECT_EQ(features.uiPacketSize, 0x47FFu);
    EXPECT_TRUE(features.bNoAckMode && features.bTargetDescription && features.bMemoryMap &&
                features.bMultiprocess && features.bVContSupported);
    // The OK to this request is still acknowledged. The memory read below then leaves the ack
    // string at two characters, which shows that acknowledgments have stopped.
    client.StartNoAckMode();
    EXPECT_EQ(server.Acks(), "++");  // the qSupported reply, and the OK that ends acknowledgments
    uint8_t bytes[4];
    client.ReadMemory(0, bytes, 4);
    EXPECT_EQ(server.Acks(), "++");
    EXPECT_EQ(bytes[3], 4);
}

TEST_F(GdbRemoteClientTest, AServerWithoutFeaturesKeepsTheDefaults) {
    // An empty reply means that the request is not supported. QuerySupported takes it as a server
    // without features and not as an error.
    server.Expect(kSupportedRequest, "");
    GdbRemoteClient client(server.Connect(), 5s);
    const remote::ServerFeatures& features = client.QuerySupported();
    EXPECT_EQ(features.uiPacketSize, remote::kDefaultPacketSize);
    EXPECT_FALSE(features.bNoAckMode || features.bTargetDescription || features.bMultiprocess);
}

TEST_F(GdbRemoteClientTest, FeatureDocumentsAreReadInPiecesAndUnescaped) {
    GdbRemoteClient& client = Connected("40");  // 64: 59 bytes a piece
    // The second offset, 0x14, counts decoded bytes. The first piece has 21 characters after its
    // 'm', but "}]" is an escape for a single '}', which leaves 20. 'm' says that more follows,
    // 'l' marks the last piece. Of the 64 characters, framing takes four and this letter one,
    // hence 59 (0x3b) a piece.
    server.Expect("qXfer:features:read:core.xml:0,3b", "m<feature name=\"a}]b\">")
        .Expect("qXfer:features:read:core.xml:14,3b", "l</feature>");
    EXPECT_EQ(client.ReadFeatureDocument("core.xml"), "<feature name=\"a}b\"></feature>");
}

TEST_F(GdbRemoteClientTest, MemoryIsReadInPiecesThatFitThePacketSize) {
    GdbRemoteClient& client = Connected("40");  // a reply of 64 characters carries 30 bytes
    // 60 hex digits are 30 bytes (0x1e), so the second request starts at 0x101e for the remaining
    // two. The final '2' makes byte 29 differ from its neighbours, so a shift at the seam between
    // the pieces would show.
    const std::string first = std::string(59, '1') + "2";
    server.Expect("m1000,1e", first).Expect("m101e,2", "3456");
    uint8_t bytes[32];
    client.ReadMemory(0x1000, bytes, sizeof bytes);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[29], 0x12);
    EXPECT_EQ(bytes[30], 0x34);
    EXPECT_EQ(bytes[31], 0x56);
    EXPECT_EQ(client.Counts().ullMemoryBytesRead, 32u);
}

TEST_F(GdbRemoteClientTest, RunLengthEncodedRepliesAreExpanded) {
    GdbRemoteClient& client = Connected();
    // The character after '*' holds the repeat count plus 29, so a space gives 32 - 29 = 3
    // repeats. Each digit becomes four, which is two bytes.
    server.Expect("m2000,4", "0* 1* ");  // ' ' is 32: each digit three more times
    uint8_t bytes[4];
    client.ReadMemory(0x2000, bytes, 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x00, 0x00, 0x11, 0x11}));
}

TEST_F(GdbRemoteClientTest, WritesUseXUntilItIsAnsweredEmptyThenMInPieces) {
    GdbRemoteClient& client = Connected("40");  // X and M carry at most 41 payload characters after the head
    const std::vector<uint8_t> bytes = {'$', 0x01, '}', 0x02};
    // The length field, 4, counts the bytes before escaping, although '$' and '}' take two
    // characters each in the packet.
    server.Expect("X1000,4:" + remote::EscapeBinary(bytes.data(), bytes.size()), "OK");
    client.WriteMemory(0x1000, bytes.data(), bytes.size());

    std::vector<uint8_t> large(30);
    for (size_t i = 0; i < large.size(); ++i) {
        // The values 0 to 29 include none that need escaping, so all 30 fit in one X packet of at
        // most 41 data characters.
        large[i] = static_cast<uint8_t>(i);
    }
    // After the empty answer the whole range is sent again as M. Hex takes two characters a byte,
    // so 41 characters hold 20 bytes (0x14), and the last 10 go to 0x2014.
    server.Expect("X2000,1e:" + remote::EscapeBinary(large.data(), large.size()), "")
        .Expect("M2000,14:" + remote::HexText(large.data(), 20), "OK")
        .Expect("M2014,a:" + remote::HexText(large.data() + 20, 10), "OK");
    client.WriteMemory(0x2000, large.data(), large.size());
    // X stays out of use.
    server.Expect("M3000,1:ff", "OK");
    const uint8_t one = 0xFF;
    client.WriteMemory(0x3000, &one, 1);
    // 4 + 30 + 1: the 30 bytes of the rejected X packet are counted once, when the M packets
    // deliver them.
    EXPECT_EQ(client.Counts().ullMemoryBytesWritten, 35u);
}

TEST_F(GdbRemoteClientTest, BinaryWritesAreCutWhereTheEscapedDataFills) {
    GdbRemoteClient& client = Connected("40");    // 41 characters of data in an X packet
    const std::vector<uint8_t> escaped(30, '#');  // two characters each: 20 bytes a packet
    // 20 escaped bytes fill 40 of the 41 characters. The last one stays unused, since half an
    // escape pair cannot be sent. Both pieces can be built from the start of the vector because
    // its bytes are all equal.
    server.Expect("X0,14:" + remote::EscapeBinary(escaped.data(), 20), "OK")
        .Expect("X14,a:" + remote::EscapeBinary(escaped.data(), 10), "OK");
    client.WriteMemory(0, escaped.data(), escaped.size());
}

TEST_F(GdbRemoteClientTest, RegistersTravelAsTheServerSendsThem) {
    GdbRemoteClient& client = Connected();
    const remote::RegisterInfo cpsr{"cpsr", 25, 32, "org.gnu.gdb.arm.core"};
    // Register numbers travel in hex, so 25 is 19. The value bytes pass in target order without
    // swapping. An empty reply is no error here: the read gives nullopt and the write returns
    // false, so a caller can fall back to g and G.
    server.Expect("p19", "d3010040")
        .Expect("P19=d3030040", "OK")
        .Expect("p19", "")
        .Expect("P19=00000000", "");
    EXPECT_EQ(client.ReadRegister(cpsr), (std::vector<uint8_t>{0xd3, 0x01, 0x00, 0x40}));
    EXPECT_TRUE(client.WriteRegister(cpsr, {0xd3, 0x03, 0x00, 0x40}));
    EXPECT_EQ(client.ReadRegister(cpsr), std::nullopt);
    EXPECT_FALSE(client.WriteRegister(cpsr, {0, 0, 0, 0}));
    server.Expect("g", "0102030405060708").Expect("G0102030405060709", "OK");
    EXPECT_EQ(client.ReadAllRegisters().size(), 8u);
    client.WriteAllRegisters({1, 2, 3, 4, 5, 6, 7, 9});
}

TEST_F(GdbRemoteClientTest, BreakpointsOfEitherType) {
    GdbRemoteClient& client = Connected();
    server.Expect("Z0,8000100,4", "OK")
        .Expect("z0,8000100,4", "OK")
        .Expect("Z1,1002,2", "OK")
        .Expect("z1,1002,2", "");
    client.InsertBreakpoint(remote::BreakpointType::kSoftware, 0x08000100, 4);
    client.RemoveBreakpoint(remote::BreakpointType::kSoftware, 0x08000100, 4);
    client.InsertBreakpoint(remote::BreakpointType::kHardware, 0x1002, 2);
    EXPECT_EQ(ErrorText([&] { client.RemoveBreakpoint(remote::BreakpointType::kHardware, 0x1002, 2); }),
              "removing a hardware breakpoint at 0x00001002: the GDB server does not support it");
}

// A stop packet that comes where no stop is awaited (QEMU's, to a client that connects while the core runs)
// is passed over, before the reply it precedes and between two replies; an awaited stop is still a stop.
TEST_F(GdbRemoteClientTest, StopPacketsNobodyAwaitsArePassedOver) {
    server
        .ExpectPackets(kSupportedRequest,
                       {"T02thread:p01.01;", "S05", "PacketSize=1000;qXfer:features:read+"})
        .ExpectPackets("m0,2", {"T0b", "0102"})
        .Expect("c", "T05thread:p01.01;");
    GdbRemoteClient client(server.Connect(), 5s);
    EXPECT_TRUE(client.QuerySupported().bTargetDescription);
    uint8_t bytes[2];
    client.ReadMemory(0, bytes, 2);
    EXPECT_EQ(bytes[1], 2);
    client.Continue();
    const std::optional<StopReply> stop = client.WaitForStop(1s);
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->uiCode, remote::kSignalTrap);
}

TEST_F(GdbRemoteClientTest, StopRepliesAndConsoleOutput) {
    GdbRemoteClient& client = Connected();
    server.ExpectPackets("c", {"O68656c6c6f0a", "T05thread:p01.01;0f:10100000;swbreak:;"})
        .Expect("vCont;c", "S02")
        .Expect("c", "W00;process:1");
    client.Continue();
    const std::optional<StopReply> trap = client.WaitForStop(1s);
    ASSERT_TRUE(trap.has_value());
    EXPECT_EQ(trap->uiCode, remote::kSignalTrap);
    EXPECT_EQ(trap->registers.at(15), (std::vector<uint8_t>{0x10, 0x10, 0x00, 0x00}));
    EXPECT_EQ(trap->registers.size(), 1u);
    EXPECT_EQ(client.TakeConsoleOutput(), "hello\n");
    EXPECT_EQ(client.TakeConsoleOutput(), "");

    client.ContinueAll();
    const std::optional<StopReply> interrupt = client.WaitForStop(1s);
    ASSERT_TRUE(interrupt.has_value());
    EXPECT_EQ(interrupt->uiCode, remote::kSignalInterrupt);
    EXPECT_TRUE(interrupt->registers.empty());

    client.Continue();
    EXPECT_EQ(ErrorText([&] { client.WaitForStop(1s); }),
              "the GDB server at mock:1234 reports that the target exited with status 0");
}

// A server that keeps talking: the newest output is kept up to the bound, and the user is told how much
// older output was left out.
TEST_F(GdbRemoteClientTest, ConsoleOutputIsKeptUpToItsBound) {
    GdbRemoteClient& client = Connected();
    const std::string block(remote::kConsoleKept / 2, 'a');
    const auto output = [](const std::string& text) {
        return "O" + remote::HexText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    server.ExpectPackets("c", {output(block), output(block), output("b" + block), output("c"), "S05"});
    client.Continue();
    ASSERT_TRUE(client.WaitForStop(1s).has_value());
    const std::string taken = client.TakeConsoleOutput();
    const std::string note =
        FormatText("(%zu earlier bytes of the GDB server's console output left out)\n", block.size() + 2);
    EXPECT_EQ(taken.substr(0, note.size()), note);
    EXPECT_EQ(taken.size(), note.size() + remote::kConsoleKept);
    EXPECT_TRUE(taken.substr(note.size()) == block.substr(2) + "b" + block + "c")
        << "the newest text is kept";
    server.ExpectPackets("c", {output("d"), "S05"});
    client.Continue();
    ASSERT_TRUE(client.WaitForStop(1s).has_value());
    EXPECT_EQ(client.TakeConsoleOutput(), "d");
}

// A server that never stops sending holds no wait past its deadline: not console output during a run or
// ahead of a monitor command's reply, not stray acknowledgments, not noise.
TEST(GdbRemoteClientFloodTest, EveryWaitEndsAtItsDeadlineWhateverKeepsArriving) {
    const std::string output = remote::FramePacket("O7469636b0a");  // "tick\n"
    const std::string silent = "the GDB server at endless:1234 did not answer within 20 ms";
    struct Case {
        const char* name;
        std::string repeated;
        std::function<std::string(GdbRemoteClient&)> operation;
        std::string outcome;
    };
    const Case cases[] = {
        {"console output during a run", output,
         [](GdbRemoteClient& client) {
             return ErrorText([&] {
                 client.Continue();
                 EXPECT_EQ(client.WaitForStop(20ms), std::nullopt);
             });
         },
         "no error"},
        {"console output after a monitor command", output,
         [](GdbRemoteClient& client) { return ErrorText([&] { client.RunMonitorCommand("reset"); }); },
         silent},
        {"acknowledgments after a request", "+",
         [](GdbRemoteClient& client) {
             uint8_t byte = 0;
             return ErrorText([&] { client.ReadMemory(0, &byte, 1); });
         },
         silent},
        {"noise while the acknowledgment is awaited", "x",
         [](GdbRemoteClient& client) { return ErrorText([&] { client.Detach(); }); }, silent},
    };
    for (const Case& c : cases) {
        GdbRemoteClient client(std::make_unique<EndlessStream>("", c.repeated), 20ms);
        EXPECT_EQ(c.operation(client), c.outcome) << c.name;
    }
}

// A reply that never ends is given up on once it passes the bound, with the bytes read not much beyond it.
TEST(GdbRemoteClientFloodTest, AnEndlessReplyFailsPastTheBound) {
    const std::string piece(size_t{64} << 10, '0');
    auto stream = std::make_unique<EndlessStream>("+$", piece, remote::kLargestPayload / piece.size() + 4);
    const EndlessStream& sent = *stream;
    GdbRemoteClient client(std::move(stream), 5s);
    uint8_t byte = 0;
    EXPECT_EQ(ErrorText([&] { client.ReadMemory(0, &byte, 1); }),
              "the GDB server at endless:1234 sent a packet longer than 2097152 bytes");
    EXPECT_LE(sent.BytesSent(), remote::kLargestPayload + 2 * piece.size());
}

TEST_F(GdbRemoteClientTest, NoStopWithinTheTimeIsNoReplyAndTheInterruptFollows) {
    GdbRemoteClient& client = Connected();
    server.ExpectSilence("c").Expect("\x03", "T02thread:p01.01;");
    client.Continue();
    EXPECT_EQ(client.WaitForStop(10ms), std::nullopt);
    client.Interrupt();
    const std::optional<StopReply> stop = client.WaitForStop(10ms);
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->uiCode, remote::kSignalInterrupt);
}

TEST_F(GdbRemoteClientTest, VContIsUsedOnlyWithItsContinueAction) {
    GdbRemoteClient& client = Connected();
    // The replies are used in order: one that lists c, one with step actions only, and an empty
    // one from a server without vCont.
    server.Expect("vCont?", "vCont;c;C;s;S").Expect("vCont?", "vCont;s;S").Expect("vCont?", "");
    EXPECT_TRUE(client.QueryVContContinue());
    EXPECT_FALSE(client.QueryVContContinue());
    EXPECT_FALSE(client.QueryVContContinue());
}

TEST_F(GdbRemoteClientTest, MonitorCommandsCollectTheirOutput) {
    GdbRemoteClient& client = Connected();
    // Command and output are both hex. Output may come in O packets that a final OK ends, or
    // directly as the reply, as for "halt". Both forms add to the same console buffer, which is
    // read once after the two commands.
    server.ExpectPackets("qRcmd,72657365742068616c74", {"O7461726765742068616c7465640a", "OK"})
        .Expect("qRcmd,68616c74", "646f6e650a")
        .Expect("qRcmd,6e6f6e73656e7365", "");
    client.RunMonitorCommand("reset halt");
    client.RunMonitorCommand("halt");
    EXPECT_EQ(client.TakeConsoleOutput(), "target halted\ndone\n");
    EXPECT_EQ(ErrorText([&] { client.RunMonitorCommand("nonsense"); }),
              "running the monitor command \"nonsense\": the GDB server does not support it");
}

TEST_F(GdbRemoteClientTest, DetachNamesTheProcessOnceMultiprocessIsAgreed) {
    // This reply grants multiprocess, so the detach carries a process number. The second server
    // does not grant it and must get a plain D.
    server.Expect(kSupportedRequest, "multiprocess+").Expect("D;1", "OK");
    GdbRemoteClient client(server.Connect(), 5s);
    client.QuerySupported();
    client.Detach();

    MockGdbServer single;
    single.Expect(kSupportedRequest, "PacketSize=400").Expect("D", "OK");
    GdbRemoteClient plain(single.Connect(), 5s);
    plain.QuerySupported();
    plain.Detach();
}

TEST_F(GdbRemoteClientTest, ErrorRepliesNameWhatWasAsked) {
    GdbRemoteClient& client = Connected("40");
    const remote::RegisterInfo pc{"pc", 15, 32, "org.gnu.gdb.arm.core"};
    uint8_t bytes[32] = {1, 2};
    struct Case {
        const char* request;
        const char* reply;
        std::function<void()> operation;
        const char* message;
    };
    const Case cases[] = {
        {"m8000000,4", "E01", [&] { client.ReadMemory(0x08000000, bytes, 4); },
         "reading 4 bytes at 0x08000000: the GDB server answered E01"},
        {"X20,2:\x01\x02", "E.memory is read-only", [&] { client.WriteMemory(0x20, bytes, 2); },
         "writing 2 bytes at 0x00000020: the GDB server answered E.memory is read-only"},
        // A server's explanation is shown whole, however long, as far as a bound.
        {"m8000000,4",
         "E.the board is in use by the client at 127.0.0.1:40312; connect again once it has left",
         [&] { client.ReadMemory(0x08000000, bytes, 4); },
         "reading 4 bytes at 0x08000000: the GDB server answered E.the board is in use by the client at "
         "127.0.0.1:40312; connect again once it has left"},
        {"pf", "E45", [&] { client.ReadRegister(pc); }, "reading register pc: the GDB server answered E45"},
        {"Pf=00100000", "E02",
         [&] {
             client.WriteRegister(pc, {0, 0x10, 0, 0});
         },
         "writing register pc: the GDB server answered E02"},
        {"g", "E03", [&] { client.ReadAllRegisters(); },
         "reading the registers (g): the GDB server answered E03"},
        {"Z1,100,4", "E0F", [&] { client.InsertBreakpoint(remote::BreakpointType::kHardware, 0x100, 4); },
         "setting a hardware breakpoint at 0x00000100: the GDB server answered E0F"},
        {"qXfer:features:read:target.xml:0,3b", "E00", [&] { client.ReadFeatureDocument("target.xml"); },
         "reading the target description \"target.xml\": the GDB server answered E00"},
        {"qRcmd,7265736574", "E01", [&] { client.RunMonitorCommand("reset"); },
         "running the monitor command \"reset\": the GDB server answered E01"},
        {"D", "E22", [&] { client.Detach(); }, "detaching from the target: the GDB server answered E22"},
    };
    for (const Case& c : cases) {
        server.Expect(c.request, c.reply);
        EXPECT_EQ(ErrorText(c.operation), c.message) << c.request;
    }
    // A failing piece is named, not the whole access.
    server.Expect("m8000,1e", std::string(60, '0')).Expect("m801e,2", "E0e");
    EXPECT_EQ(ErrorText([&] { client.ReadMemory(0x8000, bytes, 32); }),
              "reading 2 bytes at 0x0000801E: the GDB server answered E0e");
    server.Expect("c", "E05");
    client.Continue();
    EXPECT_EQ(ErrorText([&] { client.WaitForStop(1s); }), "resuming the target: the GDB server answered E05");
}

TEST_F(GdbRemoteClientTest, MalformedRepliesAreErrorsNeverCrashes) {
    GdbRemoteClient& client = Connected("40");
    const remote::RegisterInfo pc{"pc", 15, 32, "org.gnu.gdb.arm.core"};
    uint8_t bytes[4] = {};
    const auto read = [&] { client.ReadMemory(0x100, bytes, 4); };
    const auto write = [&] { client.WriteMemory(0x100, bytes, 4); };
    const auto readPc = [&] { client.ReadRegister(pc); };
    const auto all = [&] { client.ReadAllRegisters(); };
    const auto feature = [&] { client.ReadFeatureDocument("a.xml"); };
    const auto monitor = [&] { client.RunMonitorCommand("x"); };
    const auto vcont = [&] { client.QueryVContContinue(); };
    const auto stop = [&] {
        client.Continue();
        client.WaitForStop(1s);
    };
    const std::string feature0 = "qXfer:features:read:a.xml:0,3b";
    struct Case {
        std::string request;
        std::string reply;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {"m100,4", "zz", read},
        {"m100,4", "0102030", read},
        {"m100,4", "0102", read},
        {"m100,4", "0102030405", read},
        {"m100,4", "*x", read},
        {"m100,4", "", read},
        {std::string("X100,4:\0\0\0\0", 11), "KO", write},
        {"pf", "xxxxxxxx", readPc},
        {"pf", "0010", readPc},
        {"g", "", all},
        {"g", "0g", all},
        {feature0, "q<x/>", feature},
        {feature0, "m", feature},
        {feature0, "lab}", feature},
        {"qRcmd,78", "zz", monitor},
        {"qRcmd,78", "Ozz", monitor},
        {"vCont?", "Cont;c", vcont},
        {"c", "T", stop},
        {"c", "T5", stop},
        {"c", "Tzz", stop},
        {"c", "T05thread", stop},
        {"c", "T050f:zz;", stop},
        {"c", "T050f:;", stop},
        {"c", "S05;", stop},
        {"c", "S", stop},
        {"c", "Wxy", stop},
        {"c", "OK", stop},
        {"c", "Q05", stop},
        {"c", "O1", stop},
        {"c", std::string("\x01\xff", 2), stop},
    };
    for (const Case& c : cases) {
        server.Expect(c.request, c.reply);
        const std::string error = ErrorText(c.operation);
        EXPECT_NE(error.find(": unexpected answer \""), std::string::npos) << c.reply << ": " << error;
    }
}

TEST_F(GdbRemoteClientTest, MalformedFeatureListsAreErrors) {
    // "10" is valid hex but means 16 characters, too few even for the longest X head: X, two
    // 8-digit numbers, a comma and a colon make 19. Each reply gets its own server and client, as
    // the negotiation opens a session.
    for (const char* reply : {"PacketSize=zz", "PacketSize=10", "PacketSize="}) {
        MockGdbServer bad;
        bad.Expect(kSupportedRequest, reply);
        GdbRemoteClient client(bad.Connect(), 5s);
        EXPECT_EQ(ErrorText([&] { client.QuerySupported(); }),
                  std::string("asking what the GDB server supports (qSupported): unexpected answer \"") +
                      reply + "\" from the GDB server");
    }
}

TEST_F(GdbRemoteClientTest, AGarbledReplyIsAskedForAgain) {
    GdbRemoteClient& client = Connected();
    server.ExpectRaw("m0,1", {"$ab#00", remote::FramePacket("ab")});
    uint8_t byte = 0;
    client.ReadMemory(0, &byte, 1);
    EXPECT_EQ(byte, 0xAB);
    EXPECT_EQ(server.Acks(), "+-+");  // qSupported's reply, the garbled one, its good copy

    server.ExpectRaw("m0,1", {"$ab#00"});
    EXPECT_EQ(ErrorText([&] { client.ReadMemory(0, &byte, 1); }),
              "the GDB server at mock:1234 sent a packet with a bad checksum 3 times");
    EXPECT_EQ(server.Acks(), "+-+--");  // asked again twice, and given up on at the third copy
}

TEST_F(GdbRemoteClientTest, ARefusedPacketIsSentAgain) {
    GdbRemoteClient& client = Connected();
    server.ExpectRefused("m0,1", 2, "cd");
    uint8_t byte = 0;
    client.ReadMemory(0, &byte, 1);
    EXPECT_EQ(byte, 0xCD);
    // Repeats count as sent packets: 1 + 3. Two refusals are tolerated, while the third one below
    // ends the attempt with an error.
    EXPECT_EQ(client.Counts().ullPacketsSent, 4u);  // qSupported, and m three times

    server.ExpectRefused("m0,1", 3, "cd");
    EXPECT_EQ(ErrorText([&] { client.ReadMemory(0, &byte, 1); }),
              "the GDB server at mock:1234 refused a packet 3 times");
}

TEST_F(GdbRemoteClientTest, ADroppedConnectionAndASilentServerAreErrors) {
    GdbRemoteClient& client = Connected();
    uint8_t byte = 0;
    // Silence after a memory request is an error, unlike a wait for a stop that runs out. The 5 s
    // in the message is the timeout that Connected() gives the client.
    server.ExpectSilence("m0,1");
    EXPECT_EQ(ErrorText([&] { client.ReadMemory(0, &byte, 1); }),
              "the GDB server at mock:1234 did not answer within 5 s");
    server.ExpectClose("m0,1");
    EXPECT_EQ(ErrorText([&] { client.ReadMemory(0, &byte, 1); }),
              "the GDB server at mock:1234 closed the connection");
    // Nothing is scripted for this read: once the connection is closed, later calls fail with the
    // same message.
    EXPECT_EQ(ErrorText([&] { client.ReadMemory(0, &byte, 1); }),
              "the GDB server at mock:1234 closed the connection");
}

TEST_F(GdbRemoteClientTest, AccessesBeyondTheAddressSpaceAreRefusedBeforeAnyPacket) {
    GdbRemoteClient& client = Connected();
    uint8_t bytes[8] = {};
    // Only four bytes remain from 0xFFFFFFFC to the end. The end address, 0x100000004, would wrap
    // to 4 in 32-bit arithmetic and look valid.
    EXPECT_EQ(ErrorText([&] { client.ReadMemory(0xFFFFFFFC, bytes, 8); }),
              "reading 8 bytes at 0xFFFFFFFC: beyond the 32-bit address space");
    EXPECT_EQ(ErrorText([&] { client.WriteMemory(0xFFFFFFFC, bytes, 8); }),
              "writing 8 bytes at 0xFFFFFFFC: beyond the 32-bit address space");
    // The one packet is the qSupported request from Connected(), so neither refused access reached
    // the server.
    EXPECT_EQ(client.Counts().ullPacketsSent, 1u);
}

}  // namespace
