#include "toolkit/ClientRefusals.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "remote/Packet.h"

namespace toolkit {
namespace {

using Clock = std::chrono::steady_clock;

// How long a client waits in the listen queue before it is refused. One that comes as the served client
// leaves is served next: a tool's runs follow each other at once, and the server takes a moment to notice
// that the connection before closed.
constexpr std::chrono::milliseconds kGrace(1000);
// How long a refused client has to send its first packet before it gets the refusal unasked (GDB sends its
// first packet as soon as it is connected).
constexpr std::chrono::milliseconds kFirstPacketWait(1000);
// How long one wait for the next client lasts: with no client waiting for its answer, and with some.
constexpr std::chrono::milliseconds kIdleStep(100);
constexpr std::chrono::milliseconds kBusyStep(10);
// The clients waiting for their answer at most; one more is answered at once, unasked.
constexpr size_t kMostWaiting = 64;

struct WaitingClient {
    std::unique_ptr<remote::ByteStream> stream;
    Clock::time_point answerBy;
    remote::PacketReader reader;
};

enum class Turn {
    kWait,    // the client has not yet sent a packet, and its time is not over
    kAnswer,  // it sent one, or its time is over
    kGone,    // it closed the connection
};

Turn LookAt(WaitingClient& client) {
    const remote::ReadResult got = client.stream->Read(std::chrono::milliseconds(0));
    if (got.status == remote::ReadStatus::kClosed) {
        return Turn::kGone;
    }
    client.reader.Feed(got.sBytes.data(), got.sBytes.size());
    while (const std::optional<remote::StreamEvent> event = client.reader.Next()) {
        if (event->kind == remote::StreamEvent::Kind::kPacket) {
            return Turn::kAnswer;
        }
    }
    return Clock::now() >= client.answerBy ? Turn::kAnswer : Turn::kWait;
}

}  // namespace

ClientRefusals::ClientRefusals(remote::TcpListener& listener, const std::string& text)
    : m_listener(listener),
      m_sReply(std::string(1, remote::kAck) + remote::FramePacket("E." + text)),
      m_thread([this] { Run(); }) {}

ClientRefusals::~ClientRefusals() {
    m_bStop = true;
    m_thread.join();
}

void ClientRefusals::Run() {
    std::vector<WaitingClient> waiting;
    const auto answered = [this](WaitingClient& client) {
        const Turn turn = LookAt(client);
        if (turn == Turn::kAnswer) {
            static_cast<void>(client.stream->Write(m_sReply));
            ++m_uiRefused;
        }
        return turn != Turn::kWait;
    };
    std::optional<Clock::time_point> queuedSince;  // since when clients wait in the listen queue
    try {
        while (!m_bStop) {
            const bool queued = m_listener.Queued(waiting.empty() ? kIdleStep : kBusyStep);
            const Clock::time_point now = Clock::now();
            queuedSince = queued ? queuedSince.value_or(now) : std::optional<Clock::time_point>();
            if (queued && now - *queuedSince < kGrace) {
                std::this_thread::sleep_for(kBusyStep);
            } else if (std::unique_ptr<remote::ByteStream> client =
                           queued ? m_listener.Accept(std::chrono::milliseconds(0)) : nullptr) {
                waiting.push_back(
                    {std::move(client), waiting.size() < kMostWaiting ? now + kFirstPacketWait : now, {}});
            }
            waiting.erase(std::remove_if(waiting.begin(), waiting.end(), answered), waiting.end());
        }
    } catch (const std::exception&) {
        // Out of memory: the clients that come wait in the listen queue for the served one to finish.
    }
}

}  // namespace toolkit
