// A scripted GDB server in the test's own process, for the client and the port over it: each step names the
// packet the client must send next and what the server answers (packets, raw bytes such as a garbled packet,
// silence, or the end of the connection). Acknowledgments go both ways until no-ack mode is agreed; every
// '+' and '-' the client sends is kept. A packet out of turn fails the test; steps left over when the server
// is destroyed fail it too. Time does not pass here: when the server has nothing to send, a read times out at
// once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "remote/ByteStream.h"

namespace test_support {

class MockGdbServer {
  public:
    MockGdbServer() = default;
    ~MockGdbServer();
    MockGdbServer(const MockGdbServer&) = delete;
    MockGdbServer& operator=(const MockGdbServer&) = delete;

    // The next packet the client must send (its payload; "\x03" for the interrupt byte) and the packet that
    // answers it, framed with its checksum.
    MockGdbServer& Expect(const std::string& request, const std::string& reply) {
        return ExpectPackets(request, {reply});
    }
    // ... answered by several packets in a row.
    MockGdbServer& ExpectPackets(const std::string& request, const std::vector<std::string>& replies);
    // ... not answered: only acknowledged, unless it is the interrupt byte.
    MockGdbServer& ExpectSilence(const std::string& request) { return ExpectPackets(request, {}); }
    // The request answered with raw bytes: the first entry at once, the next one each time the client asks
    // again with '-' (the last one repeats).
    MockGdbServer& ExpectRaw(const std::string& request, const std::vector<std::string>& answers);
    // The request refused with '-' `times` times (the client must send it again) before it is answered; a
    // client that gives up after the last refusal has done what the step asks.
    MockGdbServer& ExpectRefused(const std::string& request, unsigned times, const std::string& reply);
    // The request ends the connection.
    MockGdbServer& ExpectClose(const std::string& request);

    // The stream to hand the client; the server must outlive it.
    std::unique_ptr<remote::ByteStream> Connect();

    // The '+' and '-' the client sent, in order.
    const std::string& Acks() const { return m_sAcks; }
    static constexpr const char* kPeer = "mock:1234";

  private:
    struct Step {
        std::string sRequest;
        std::vector<std::string> vAnswers;
        unsigned uiRefusals = 0;
        bool bClose = false;
        bool bRefusedAll = false;
    };
    class Stream;

    void Receive(const std::string& bytes);
    void TakeRequest(const std::string& request);
    // The answer of the step answered last once more, or its next variant.
    void SendAgain();
    void Answer(const std::string& bytes) { m_sOutgoing += bytes; }

    std::vector<Step> m_steps;
    size_t m_uiNext = 0;             // the step the client's next packet must match
    size_t m_uiAnswered = SIZE_MAX;  // the step answered last, for the client's '-'
    size_t m_uiResends = 0;          // of that answer
    bool m_bAcknowledging = true;
    bool m_bClosed = false;
    std::string m_sIncoming;
    std::string m_sOutgoing;
    std::string m_sAcks;
};

}  // namespace test_support
