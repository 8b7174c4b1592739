// The framing of the GDB remote serial protocol, for both ends: a packet is '$', the payload, '#' and two hex
// digits of the payload's checksum (the sum of its bytes modulo 256); the receiver acknowledges with '+' or
// asks again with '-' unless no-ack mode was agreed; a lone 0x03 byte interrupts the target. Binary data is
// escaped with '}' (the byte XOR 0x20 follows); replies may be run-length encoded ('*' and a count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

constexpr char kAck = '+';
constexpr char kNack = '-';
constexpr char kInterrupt = '\x03';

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

// Cuts the received bytes into events; bytes between packets other than acks and interrupts are skipped.
class PacketReader {
  public:
    void Feed(const char* bytes, size_t count);
    // The next complete event, or nullopt when more bytes are needed.
    std::optional<StreamEvent> Next();
    // Bytes received and not yet taken.
    size_t Pending() const { return m_sBuffer.size() - m_uiOffset; }

  private:
    std::string m_sBuffer;
    size_t m_uiOffset = 0;
};

}  // namespace remote
