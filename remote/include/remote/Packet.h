// The framing of the GDB remote serial protocol, for both ends: a packet is '$', the payload, '#' and two hex
// digits of the payload's checksum (the sum of its bytes modulo 256); the receiver acknowledges with '+' or
// asks again with '-' unless no-ack mode was agreed; a lone 0x03 byte interrupts the target. Binary data is
// escaped with '}' (the byte XOR 0x20 follows); replies may be run-length encoded ('*' and a count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

constexpr char kAck = '+';
constexpr char kNack = '-';
constexpr char kInterrupt = '\x03';

// The largest packet size the client works with, whatever a server offers.
constexpr size_t kLargestPacketSize = size_t{1} << 20;
// The longest payload the reader takes from the other end: twice the largest packet size, so that a reply
// that overshoots the size its server named still passes, while a peer that never ends its packet is given
// up on with bounded memory.
constexpr size_t kLargestPayload = 2 * kLargestPacketSize;

uint8_t Checksum(std::string_view payload);
// "$payload#cc".
std::string FramePacket(std::string_view payload);

// Binary data as the X packet and binary replies carry it: '#', '$', '}' and '*' escaped.
std::string EscapeBinary(const uint8_t* bytes, size_t count);
// Undoes EscapeBinary; nullopt when an escape character ends the text.
std::optional<std::vector<uint8_t>> UnescapeBinary(std::string_view text);
// Expands run-length encoding: "x*<n" means x repeated (n - 29) more times. nullopt for a run that is not
// well formed (no character before '*', nothing after it).
std::optional<std::string> ExpandRunLength(std::string_view text);

// Bytes as pairs of lowercase hex digits, and back (nullopt for an odd length or a non-hex character).
std::string HexText(const uint8_t* bytes, size_t count);
std::optional<std::vector<uint8_t>> HexBytes(std::string_view text);
// A hex number of at most 16 digits; nullopt otherwise.
std::optional<uint64_t> HexNumber(std::string_view text);

// What arrives on the byte stream, one event at a time.
struct StreamEvent {
    enum class Kind { kAck, kNack, kInterrupt, kPacket };
    Kind kind = Kind::kPacket;
    std::string sPayload;        // kPacket: the payload as sent (not yet unescaped or expanded)
    bool bChecksumValid = true;  // kPacket: the checksum matched
};

// A packet's payload ran past kLargestPayload: the other end has gone astray.
class PacketTooLong : public std::runtime_error {
  public:
    PacketTooLong();
};

// Cuts the received bytes into events; bytes between packets other than acks and interrupts are skipped.
// Each byte is looked at once however the packets are split over the feeds, and what is kept is at most one
// unfinished packet and the events not yet taken.
class PacketReader {
  public:
    void Feed(const char* bytes, size_t count);
    // The next complete event, or nullopt when more bytes are needed. Throws PacketTooLong once the packet
    // under way has more than kLargestPayload bytes of payload.
    std::optional<StreamEvent> Next();
    // Bytes received and not yet taken.
    size_t Pending() const { return m_sBuffer.size() - m_uiOffset; }

  private:
    // The packet that starts at the offset, once its checksum has come.
    std::optional<StreamEvent> TakePacket();

    std::string m_sBuffer;
    size_t m_uiOffset = 0;   // the first byte not yet taken
    size_t m_uiScanned = 0;  // where the search for the packet's '#' goes on; 0 until it has begun
};

}  // namespace remote
