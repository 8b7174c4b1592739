/*
 * Carries packets over a byte stream. Pump feeds received bytes to the reader, which makes events
 * of them; Receive takes events until one is a packet for the caller, and Send frames a reply and
 * keeps it for a repeat. While the target runs, InterruptArrived looks for an interrupt and queues
 * the other events, which NextEvent later hands out first to keep their order of arrival.
 */
#include "RemoteLink.h"

#include <thread>

namespace tolsim {
namespace {

// How long one wait for bytes lasts before `giveUp` is asked again.
constexpr std::chrono::milliseconds kWaitStep(100);

}  // namespace

RemoteLink::RemoteLink(remote::ByteStream& connection, std::chrono::milliseconds latency,
                       ServerCounters& counters)
    : m_connection(connection), m_latency(latency), m_counters(counters) {}

bool RemoteLink::Pump(std::chrono::milliseconds timeout) {
    // Once the connection has closed or a write has failed, it is not read again.
    if (!m_bOpen) {
        return false;
    }
    const remote::ReadResult got = m_connection.Read(timeout);
    if (got.status == remote::ReadStatus::kClosed) {
        m_bOpen = false;
    }
    m_reader.Feed(got.sBytes.data(), got.sBytes.size());
    return m_bOpen;
}

void RemoteLink::Transmit(const std::string& bytes) {
    if (m_bOpen && !m_connection.Write(bytes)) {
        m_bOpen = false;
    }
}

std::optional<std::string> RemoteLink::TakePacket(const remote::StreamEvent& event) {
    switch (event.kind) {
        case remote::StreamEvent::Kind::kNack:
            // A nack asks for the last reply again, so the framed bytes are resent as they were,
            // without counting another packet.
            Transmit(m_sLastSent);
            return std::nullopt;
        case remote::StreamEvent::Kind::kPacket:
            break;
        default:  // acknowledgments of our replies; an interrupt while the target is halted has nothing to
                  // stop
            return std::nullopt;
    }
    ++m_counters.ullPacketsReceived;
    if (m_bAcknowledge) {
        // In no-ack mode the checksum may be ignored: the transport is reliable.
        Transmit(std::string(1, event.bChecksumValid ? remote::kAck : remote::kNack));
        // A damaged packet is dropped after the nack; the client is expected to send it again.
        if (!event.bChecksumValid) {
            return std::nullopt;
        }
    }
    return event.sPayload;
}

std::optional<remote::StreamEvent> RemoteLink::NextEvent() {
    if (m_vWaiting.empty()) {
        return m_reader.Next();
    }
    remote::StreamEvent event = std::move(m_vWaiting.front());
    m_vWaiting.pop_front();
    return event;
}

std::optional<std::string> RemoteLink::Receive(const std::function<bool()>& giveUp) {
    for (;;) {
        while (const std::optional<remote::StreamEvent> event = NextEvent()) {
            if (std::optional<std::string> payload = TakePacket(*event)) {
                return payload;
            }
        }
        // The stop request is asked only when no event is left, then at least about every 100 ms
        // while the line is silent.
        if (giveUp() || !Pump(kWaitStep)) {
            return std::nullopt;
        }
    }
}

void RemoteLink::Send(const std::string& payload) {
    if (m_latency.count() > 0) {
        std::this_thread::sleep_for(m_latency);
    }
    m_sLastSent = remote::FramePacket(payload);
    Transmit(m_sLastSent);
    ++m_counters.ullPacketsSent;
}

bool RemoteLink::InterruptArrived() {
    if (!Pump(std::chrono::milliseconds(0))) {
        // A lost connection counts as an interrupt, or the target would run on with no client to
        // stop it.
        return true;
    }
    bool interrupted = false;
    // Reads from m_reader directly: NextEvent would return the events queued here and the loop
    // would never end.
    while (std::optional<remote::StreamEvent> event = m_reader.Next()) {
        if (event->kind == remote::StreamEvent::Kind::kInterrupt) {
            interrupted = true;
        } else {
            m_vWaiting.push_back(std::move(*event));
        }
    }
    return interrupted;
}

}  // namespace tolsim
