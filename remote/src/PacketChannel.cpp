#include "remote/PacketChannel.h"

#include "DurationText.h"
#include "common/TextFormat.h"
#include "hostkit/TargetPort.h"

namespace remote {

PacketChannel::PacketChannel(std::unique_ptr<ByteStream> stream, std::chrono::milliseconds replyTimeout)
    : m_stream(std::move(stream)), m_replyTimeout(replyTimeout) {}

void PacketChannel::Send(std::string_view payload) {
    const std::string frame = FramePacket(payload);
    for (unsigned attempt = 0; attempt < kPacketTries; ++attempt) {
        Transmit(frame);
        ++m_ullSent;
        if (!m_bAcknowledging) {
            return;
        }
        Deadline deadline(m_replyTimeout);
        for (;;) {
            const std::optional<StreamEvent> event = NextEvent(deadline);
            if (!event) {
                NoAnswer();
            }
            if (event->kind == StreamEvent::Kind::kNack) {
                break;
            }
            if (event->kind == StreamEvent::Kind::kAck) {
                return;
            }
            if (event->kind == StreamEvent::Kind::kPacket) {
                // A reply before the '+' stands for it.
                m_early.push_back(*event);
                return;
            }
        }
    }
    throw hostkit::PortError(
        FormatText("the GDB server at %s refused a packet %u times", Peer().c_str(), kPacketTries));
}

std::string PacketChannel::Receive() {
    Deadline deadline(m_replyTimeout);
    return ReceiveBefore(deadline);
}

std::string PacketChannel::ReceiveBefore(Deadline& deadline) {
    std::optional<std::string> payload = Receive(deadline);
    if (!payload) {
        NoAnswer();
    }
    return std::move(*payload);
}

std::optional<std::string> PacketChannel::Receive(std::chrono::milliseconds timeout) {
    Deadline deadline(timeout);
    return Receive(deadline);
}

std::optional<std::string> PacketChannel::Receive(Deadline& deadline) {
    unsigned garbled = 0;
    for (;;) {
        std::optional<StreamEvent> event;
        if (!m_early.empty()) {
            event = std::move(m_early.front());
            m_early.pop_front();
        } else {
            event = NextEvent(deadline);
        }
        if (!event) {
            return std::nullopt;
        }
        if (event->kind != StreamEvent::Kind::kPacket) {
            continue;  // a stray acknowledgment
        }
        ++m_ullReceived;
        if (event->bChecksumValid) {
            if (m_bAcknowledging) {
                Transmit(std::string(1, kAck));
            }
            return std::move(event->sPayload);
        }
        if (!m_bAcknowledging) {
            throw hostkit::PortError(
                FormatText("the GDB server at %s sent a packet with a bad checksum", Peer().c_str()));
        }
        if (++garbled == kPacketTries) {
            throw hostkit::PortError(
                FormatText("the GDB server at %s sent a packet with a bad checksum %u times", Peer().c_str(),
                           kPacketTries));
        }
        Transmit(std::string(1, kNack));
    }
}

void PacketChannel::SendInterrupt() {
    // The interrupt is a single raw byte outside the packet framing, so no acknowledgment is
    // awaited.
    Transmit(std::string(1, kInterrupt));
}

std::optional<StreamEvent> PacketChannel::NextEvent(Deadline& deadline) {
    for (;;) {
        try {
            if (std::optional<StreamEvent> event = m_reader.Next()) {
                return event;
            }
        } catch (const PacketTooLong&) {
            throw hostkit::PortError(FormatText("the GDB server at %s sent a packet longer than %zu bytes",
                                                Peer().c_str(), kLargestPayload));
        }
        const std::optional<std::chrono::milliseconds> left = deadline.NextRead();
        if (!left) {
            return std::nullopt;
        }
        ReadResult read = m_stream->Read(*left);
        if (read.status == ReadStatus::kTimeout) {
            return std::nullopt;
        }
        if (read.status == ReadStatus::kClosed) {
            Closed();
        }
        m_reader.Feed(read.sBytes.data(), read.sBytes.size());
    }
}

void PacketChannel::Transmit(std::string_view bytes) {
    if (!m_stream->Write(bytes)) {
        Closed();
    }
}

void PacketChannel::Closed() const {
    throw ServerClosed(FormatText("the GDB server at %s closed the connection", Peer().c_str()));
}

void PacketChannel::NoAnswer() const {
    throw hostkit::PortError(FormatText("the GDB server at %s did not answer within %s", Peer().c_str(),
                                        DurationText(m_replyTimeout).c_str()));
}

}  // namespace remote
