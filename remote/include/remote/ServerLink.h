// The packet layer of a server's end of the GDB remote serial protocol, over one client's connection: packets
// acknowledged until no-ack mode is agreed, a bad checksum answered with '-', the last reply sent again on
// '-', the interrupt byte told apart from packets, a delay before each reply (a slow probe modelled) and the
// packets counted. A client that stops in the middle of a packet is dropped once the packet time-out has
// passed since the packet began; one that is idle between packets is not (a person may sit at a prompt).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "remote/ByteStream.h"
#include "remote/Packet.h"

namespace remote {

// What went over the link: packets, not acknowledgments.
struct LinkCounters {
    uint64_t ullPacketsReceived = 0;
    uint64_t ullPacketsSent = 0;
};

// What the client sent: a packet's payload as sent (not yet unescaped), or the interrupt byte.
struct ClientInput {
    bool bInterrupt = false;
    std::string sPayload;
};

class ServerLink {
  public:
    ServerLink(ByteStream& connection, std::chrono::milliseconds latency,
               std::chrono::milliseconds packetTimeout, LinkCounters& counters);

    // The next packet or interrupt byte, waiting at most `timeout` for one; nullopt when none came, or when
    // the client closed the connection (Open tells which).
    std::optional<ClientInput> Next(std::chrono::milliseconds timeout);
    // Until the client closes the connection or it fails, or the client is dropped (Stalled).
    bool Open() const { return m_bOpen; }
    // Whether the link was closed because the client began a packet and did not finish it within the packet
    // time-out.
    bool Stalled() const { return m_bStalled; }
    // The next packet's payload, interrupt bytes passed over (a halted target has nothing to stop); nullopt
    // when the client closed the connection, or when `giveUp` says so while waiting for it.
    std::optional<std::string> Receive(const std::function<bool()>& giveUp);
    void Send(const std::string& payload);
    // No acknowledgments from the next packet on.
    void EndAcknowledgments() { m_bAcknowledge = false; }

    // While the target runs: whether the client sent the interrupt byte or closed the connection since the
    // last look. Packets that come meanwhile wait for Next and Receive.
    bool InterruptArrived();

  private:
    using Clock = std::chrono::steady_clock;

    // Takes what arrived within `timeout` into the reader; false once the connection is closed.
    bool Pump(std::chrono::milliseconds timeout);
    // Whether the packet the client began has taken the packet time-out without being finished. Asked with
    // every complete event taken from the reader, so that what it holds is the beginning of a packet.
    bool PacketStalled();
    // The next event: one that waited while the target ran, else the reader's.
    std::optional<StreamEvent> NextEvent();
    // The reader's next event; a client whose packet runs past the reader's bound is gone astray, and its
    // connection is closed.
    std::optional<StreamEvent> ReadEvent();
    // The next packet or interrupt among the events already received, acknowledgments handled on the way.
    std::optional<ClientInput> TakeInput();

    // Sends every byte; a connection that fails is closed from then on.
    void Transmit(const std::string& bytes);

    ByteStream& m_connection;
    bool m_bOpen = true;
    bool m_bStalled = false;
    std::chrono::milliseconds m_latency;
    std::chrono::milliseconds m_packetTimeout;
    std::optional<Clock::time_point>
        m_packetBegun;  // when the unfinished packet in the reader was first seen
    LinkCounters& m_counters;
    PacketReader m_reader;
    std::deque<StreamEvent> m_vWaiting;
    std::string m_sLastSent;
    bool m_bAcknowledge = true;
};

}  // namespace remote
