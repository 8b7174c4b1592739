// Packets over a byte stream: each one framed, acknowledged and sent again when the other end asks ('-'),
// received packets checked and acknowledged, until no-ack mode is agreed. Every failure of the link is a
// PortError naming the server: it closed the connection, it did not answer in time, it kept garbling or
// refusing packets, it sent a packet longer than the reader takes.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hostkit/TargetPort.h"
#include "remote/ByteStream.h"
#include "remote/Deadline.h"
#include "remote/Packet.h"

namespace remote {

// The connection to the server closed: the server ended the session (after a detach or a kill, say), or the
// link was lost. A relay takes it for the end of the session, any other PortError for a failure.
class ServerClosed : public hostkit::PortError {
  public:
    using hostkit::PortError::PortError;
};

// How often a packet is sent, or a garbled one asked for again, before the link is given up.
constexpr unsigned kPacketTries = 3;

class PacketChannel {
  public:
    PacketChannel(std::unique_ptr<ByteStream> stream, std::chrono::milliseconds replyTimeout);

    // Sends one packet and, unless no-ack mode is on, waits for the server's '+'.
    void Send(std::string_view payload);
    // The next packet's payload as sent (not yet expanded); PortError when none comes within the reply time.
    std::string Receive();
    // The same within `timeout`; nullopt when none came.
    std::optional<std::string> Receive(std::chrono::milliseconds timeout);
    // The same before `deadline`, which the packets of one wait share; nullopt once it has passed.
    std::optional<std::string> Receive(Deadline& deadline);
    // The same, with PortError once it has passed.
    std::string ReceiveBefore(Deadline& deadline);
    // The interrupt byte, outside any packet.
    void SendInterrupt();
    // No acknowledgments from now on, either way.
    void StopAcknowledging() { m_bAcknowledging = false; }

    const std::string& Peer() const { return m_stream->Peer(); }
    std::chrono::milliseconds ReplyTimeout() const { return m_replyTimeout; }
    uint64_t PacketsSent() const { return m_ullSent; }
    uint64_t PacketsReceived() const { return m_ullReceived; }

  private:
    // The PortError of a server that did not answer within the reply time.
    [[noreturn]] void NoAnswer() const;
    // The next event from the stream before `deadline`; nullopt when the time ran out.
    std::optional<StreamEvent> NextEvent(Deadline& deadline);
    void Transmit(std::string_view bytes);
    [[noreturn]] void Closed() const;

    std::unique_ptr<ByteStream> m_stream;
    std::chrono::milliseconds m_replyTimeout;
    PacketReader m_reader;
    std::deque<StreamEvent> m_early;  // packets that came while an acknowledgment was awaited
    bool m_bAcknowledging = true;
    uint64_t m_ullSent = 0;
    uint64_t m_ullReceived = 0;
};

}  // namespace remote
