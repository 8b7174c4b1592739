// A bare client of the GDB remote serial protocol for the tests: raw packets framed with remote/Packet.h over
// the TCP stream of remote/ to 127.0.0.1, acknowledged until no-ack mode is agreed.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "remote/ByteStream.h"
#include "remote/Packet.h"

namespace tolsim_test {

class RspClient {
  public:
    // `longestWait` bounds every wait for the server: a guard against one that hangs, or the generous bound
    // of an answer that is to come at once.
    explicit RspClient(uint16_t port, std::chrono::milliseconds longestWait = std::chrono::seconds(60));

    bool Connected() const { return m_stream != nullptr; }
    // Sends `payload` as a packet and returns the reply's payload ("<none>" when none came).
    std::string Request(const std::string& payload);
    // A whole qXfer object (request prefix such as "qXfer:features:read:target.xml:"), read in pieces of 0x40
    // as a client with a small buffer reads it; a reply that is no piece fails the test.
    std::string ReadObject(const std::string& prefix);
    // Bytes as they are: a packet framed by the test, an acknowledgment, the interrupt byte.
    void SendRaw(const std::string& bytes);
    // The next event from the server; nullopt when the connection closed or nothing came for a long while.
    std::optional<remote::StreamEvent> NextEvent();
    // The next packet's payload, acknowledged in ack mode ("<none>" when none came).
    std::string NextReply();
    // QStartNoAckMode, and no acknowledgments from then on.
    std::string StartNoAckMode();
    // Whether the server closes the connection, sending nothing but acknowledgments first.
    bool ClosedByServer();

  private:
    std::chrono::milliseconds m_longestWait;
    std::unique_ptr<remote::ByteStream> m_stream;
    bool m_bAcknowledge = true;
    remote::PacketReader m_reader;
};

// An address or length as the packets write it: hex without leading zeros.
inline std::string HexAddress(uint32_t address) {
    char text[9];
    std::snprintf(text, sizeof text, "%x", address);
    return text;
}

// Bytes as hex, and a little-endian instruction word's bytes (ARM code is little-endian also in BE8).
std::string Hex(const std::string& bytes);
std::string CodeWords(std::initializer_list<uint32_t> words);
std::string CodeHalfwords(std::initializer_list<uint16_t> halfwords);
// A 32-bit value as the wire carries a register or a memory word: 8 hex digits in the target's byte order.
std::string Word(uint32_t value, bool bigEndian);

}  // namespace tolsim_test
