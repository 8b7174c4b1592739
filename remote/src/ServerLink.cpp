#include "remote/ServerLink.h"

#include <thread>

namespace remote {
namespace {

// How long one wait for bytes lasts before `giveUp` is asked again.
constexpr std::chrono::milliseconds kWaitStep(100);

}  // namespace

ServerLink::ServerLink(ByteStream& connection, std::chrono::milliseconds latency,
                       std::chrono::milliseconds packetTimeout, LinkCounters& counters)
    : m_connection(connection), m_latency(latency), m_packetTimeout(packetTimeout), m_counters(counters) {}

bool ServerLink::PacketStalled() {
    if (m_reader.Pending() == 0) {
        m_packetBegun.reset();
        return false;
    }
    const Clock::time_point now = Clock::now();
    if (!m_packetBegun) {
        m_packetBegun = now;
    }
    return now - *m_packetBegun >= m_packetTimeout;
}

bool ServerLink::Pump(std::chrono::milliseconds timeout) {
    if (m_bOpen && PacketStalled()) {
        m_bStalled = true;
        m_bOpen = false;
    }
    if (!m_bOpen) {
        return false;
    }
    const ReadResult got = m_connection.Read(timeout);
    if (got.status == ReadStatus::kClosed) {
        m_bOpen = false;
    }
    m_reader.Feed(got.sBytes.data(), got.sBytes.size());
    return m_bOpen;
}

void ServerLink::Transmit(const std::string& bytes) {
    if (m_bOpen && !m_connection.Write(bytes)) {
        m_bOpen = false;
    }
}

std::optional<StreamEvent> ServerLink::ReadEvent() {
    try {
        return m_reader.Next();
    } catch (const PacketTooLong&) {
        m_bOpen = false;
        return std::nullopt;
    }
}

std::optional<StreamEvent> ServerLink::NextEvent() {
    if (m_vWaiting.empty()) {
        return ReadEvent();
    }
    StreamEvent event = std::move(m_vWaiting.front());
    m_vWaiting.pop_front();
    return event;
}

std::optional<ClientInput> ServerLink::TakeInput() {
    while (std::optional<StreamEvent> event = NextEvent()) {
        // Each continue goes on with the loop, while break only leaves the switch, so just packets
        // reach the code below.
        switch (event->kind) {
            case StreamEvent::Kind::kNack:
                Transmit(m_sLastSent);
                continue;
            case StreamEvent::Kind::kAck:  // of our replies
                continue;
            case StreamEvent::Kind::kInterrupt:
                return ClientInput{true, ""};
            case StreamEvent::Kind::kPacket:
                break;
        }
        ++m_counters.ullPacketsReceived;
        if (m_bAcknowledge) {
            // In no-ack mode the checksum may be ignored: the transport is reliable.
            Transmit(std::string(1, event->bChecksumValid ? kAck : kNack));
            // The refused packet is dropped, and the client is expected to send it again.
            if (!event->bChecksumValid) {
                continue;
            }
        }
        return ClientInput{false, std::move(event->sPayload)};
    }
    return std::nullopt;
}

std::optional<ClientInput> ServerLink::Next(std::chrono::milliseconds timeout) {
    if (std::optional<ClientInput> input = TakeInput()) {
        return input;
    }
    // There is one wait at most, so a packet that arrives only in part gives nothing even before
    // the timeout is over.
    return Pump(timeout) ? TakeInput() : std::nullopt;
}

std::optional<std::string> ServerLink::Receive(const std::function<bool()>& giveUp) {
    for (;;) {
        while (std::optional<ClientInput> input = TakeInput()) {
            // Interrupts are discarded here, since the caller waits for a packet.
            if (!input->bInterrupt) {
                return std::move(input->sPayload);
            }
        }
        if (giveUp() || !Pump(kWaitStep)) {
            return std::nullopt;
        }
    }
}

void ServerLink::Send(const std::string& payload) {
    if (m_latency.count() > 0) {
        std::this_thread::sleep_for(m_latency);
    }
    // The whole frame is kept so that a refusal can be answered by repeating it, without the
    // latency or another count.
    m_sLastSent = FramePacket(payload);
    Transmit(m_sLastSent);
    ++m_counters.ullPacketsSent;
}

bool ServerLink::InterruptArrived() {
    if (!Pump(std::chrono::milliseconds(0))) {
        return true;
    }
    bool interrupted = false;
    while (std::optional<StreamEvent> event = ReadEvent()) {
        if (event->kind == StreamEvent::Kind::kInterrupt) {
            interrupted = true;
        } else {
            m_vWaiting.push_back(std::move(*event));
        }
    }
    return interrupted;
}

}  // namespace remote
