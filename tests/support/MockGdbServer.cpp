/*
 * Plays the server synchronously inside the client's own calls: a write on the stream parses the
 * bytes, matches them against the next scripted step and queues the answer, which the client's
 * next read collects. The stream holds no protocol state of its own; the script position, the
 * queues and the acknowledgment mode live in the server. Mismatches are reported as non-fatal test
 * failures, so the test carries on after them.
 */
#include "MockGdbServer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "remote/Packet.h"

namespace test_support {

using remote::ReadResult;
using remote::ReadStatus;
using remote::StreamEvent;

class MockGdbServer::Stream : public remote::ByteStream {
  public:
    explicit Stream(MockGdbServer& server) : m_server(server), m_sPeer(kPeer) {}

    bool Write(std::string_view bytes) override {
        if (m_server.m_bClosed) {
            return false;
        }
        m_server.Receive(std::string(bytes));
        return true;
    }

    // Queued bytes are handed over before a close is reported, so answers given ahead of the close
    // still arrive. The swap also empties the queue.
    ReadResult Read(std::chrono::milliseconds) override {
        if (!m_server.m_sOutgoing.empty()) {
            ReadResult result{ReadStatus::kData, {}};
            result.sBytes.swap(m_server.m_sOutgoing);
            return result;
        }
        return {m_server.m_bClosed ? ReadStatus::kClosed : ReadStatus::kTimeout, {}};
    }

    const std::string& Peer() const override { return m_sPeer; }

  private:
    MockGdbServer& m_server;
    std::string m_sPeer;
};

MockGdbServer::~MockGdbServer() {
    // Only the step at `m_uiNext` can be excused, when its last refusal was sent and the client
    // gave up; every step after it still counts as missing.
    for (size_t i = m_uiNext; i < m_steps.size(); ++i) {
        if (!m_steps[i].bRefusedAll || i != m_uiNext) {
            ADD_FAILURE() << "the client never sent \"" << m_steps[i].sRequest << "\"";
        }
    }
}

// The replies are joined into one answer, so a '-' from the client repeats them all. Without
// replies the step holds one empty answer, not an empty list.
MockGdbServer& MockGdbServer::ExpectPackets(const std::string& request,
                                            const std::vector<std::string>& replies) {
    std::string answer;
    for (const std::string& reply : replies) {
        answer += remote::FramePacket(reply);
    }
    return ExpectRaw(request, {answer});
}

MockGdbServer& MockGdbServer::ExpectRaw(const std::string& request, const std::vector<std::string>& answers) {
    m_steps.push_back({request, answers, 0, false, false});
    return *this;
}

MockGdbServer& MockGdbServer::ExpectRefused(const std::string& request, unsigned times,
                                            const std::string& reply) {
    Expect(request, reply);
    m_steps.back().uiRefusals = times;
    return *this;
}

MockGdbServer& MockGdbServer::ExpectClose(const std::string& request) {
    m_steps.push_back({request, {}, 0, true, false});
    return *this;
}

std::unique_ptr<remote::ByteStream> MockGdbServer::Connect() {
    return std::make_unique<Stream>(*this);
}

void MockGdbServer::Receive(const std::string& bytes) {
    // The reader lives for one call only, so bytes of an incomplete packet stay in `m_sIncoming`
    // and are parsed again with the next write.
    remote::PacketReader reader;
    m_sIncoming += bytes;
    reader.Feed(m_sIncoming.data(), m_sIncoming.size());
    while (std::optional<StreamEvent> event = reader.Next()) {
        switch (event->kind) {
            case StreamEvent::Kind::kAck:
                m_sAcks += remote::kAck;
                break;
            case StreamEvent::Kind::kNack:
                m_sAcks += remote::kNack;
                SendAgain();
                break;
            case StreamEvent::Kind::kInterrupt:
                TakeRequest(std::string(1, remote::kInterrupt));
                break;
            case StreamEvent::Kind::kPacket:
                EXPECT_TRUE(event->bChecksumValid) << "the client sent \"" << event->sPayload << "\" garbled";
                TakeRequest(event->sPayload);
                break;
        }
    }
    // Keeps just the unread tail: with 10 bytes and 3 pending, the first 7 go.
    m_sIncoming.erase(0, m_sIncoming.size() - reader.Pending());
}

void MockGdbServer::SendAgain() {
    if (m_uiAnswered >= m_steps.size() || m_steps[m_uiAnswered].vAnswers.empty()) {
        ADD_FAILURE() << "the client asked again with '-' where nothing was sent";
        return;
    }
    const std::vector<std::string>& answers = m_steps[m_uiAnswered].vAnswers;
    // With two answers the first '-' sends the second one and further '-' repeat it; a single
    // answer stays at index 0. The check above rules out an empty list, where size() - 1 would
    // wrap.
    m_uiResends = std::min(m_uiResends + 1, answers.size() - 1);
    Answer(answers[m_uiResends]);
}

void MockGdbServer::TakeRequest(const std::string& request) {
    if (m_uiNext == m_steps.size() || m_steps[m_uiNext].sRequest != request) {
        ADD_FAILURE() << "the client sent \"" << request << "\" where \""
                      << (m_uiNext == m_steps.size() ? std::string("nothing") : m_steps[m_uiNext].sRequest)
                      << "\" was expected";
        return;
    }
    Step& step = m_steps[m_uiNext];
    const bool packet = request != std::string(1, remote::kInterrupt);
    // The step stays current while it refuses, so the same request must come again. With 2
    // refusals, the first two sends get '-' and the third is acknowledged and answered. In no-ack
    // mode refusals are skipped.
    if (packet && m_bAcknowledging && step.uiRefusals > 0) {
        step.bRefusedAll = --step.uiRefusals == 0;
        Answer(std::string(1, remote::kNack));
        return;
    }
    ++m_uiNext;
    // Closes before any '+' is queued, so the client sees its request unacknowledged.
    if (step.bClose) {
        m_bClosed = true;
        return;
    }
    if (packet && m_bAcknowledging) {
        Answer(std::string(1, remote::kAck));
    }
    m_uiAnswered = m_uiNext - 1;
    m_uiResends = 0;
    if (!step.vAnswers.empty()) {
        Answer(step.vAnswers.front());
    }
    // Switched only after the '+' and the OK are queued: this exchange is still acknowledged,
    // later ones are not.
    if (request == "QStartNoAckMode" && step.vAnswers.front() == remote::FramePacket("OK")) {
        m_bAcknowledging = false;
    }
}

}  // namespace test_support
