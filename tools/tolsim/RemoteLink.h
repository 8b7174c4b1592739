// The packet layer of one client's connection, the server's end of the GDB remote serial protocol: packets
// acknowledged until no-ack mode is agreed, a bad checksum answered with '-', the last reply sent again on
// '-', the interrupt byte noticed while the target runs, a delay before each reply (--latency-ms) and the
// packets counted.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "ServerCounters.h"
#include "remote/ByteStream.h"
#include "remote/Packet.h"

namespace tolsim {

class RemoteLink {
  public:
    RemoteLink(remote::ByteStream& connection, std::chrono::milliseconds latency, ServerCounters& counters);

    // The next packet's payload; nullopt when the client closed the connection, or when `giveUp` says so
    // while waiting for it.
    std::optional<std::string> Receive(const std::function<bool()>& giveUp);
    void Send(const std::string& payload);
    // No acknowledgments from the next packet on.
    void EndAcknowledgments() { m_bAcknowledge = false; }

    // While the target runs: whether the client sent the interrupt byte or closed the connection since the
    // last look. Packets that come meanwhile wait for Receive.
    bool InterruptArrived();

  private:
    // Takes what arrived within `timeout` into the reader; false once the connection is closed.
    bool Pump(std::chrono::milliseconds timeout);
    // The next event: one that waited while the target ran, else the reader's.
    std::optional<remote::StreamEvent> NextEvent();
    // Handles acknowledgments of the next event; a packet is acknowledged and returned.
    std::optional<std::string> TakePacket(const remote::StreamEvent& event);

    // Sends every byte; a connection that fails is closed from then on.
    void Transmit(const std::string& bytes);

    remote::ByteStream& m_connection;
    bool m_bOpen = true;  // until the client closes the connection or it fails
    std::chrono::milliseconds m_latency;
    ServerCounters& m_counters;
    remote::PacketReader m_reader;
    std::deque<remote::StreamEvent> m_vWaiting;
    std::string m_sLastSent;
    bool m_bAcknowledge = true;
};

}  // namespace tolsim
