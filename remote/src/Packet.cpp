#include "remote/Packet.h"

#include <algorithm>
#include <cstdio>

namespace remote {
namespace {

constexpr char kEscape = '}';
constexpr char kRun = '*';
constexpr int kRunOffset = 29;  // a run count character stands for (character - 29) repetitions

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// '#' and '$' would break the framing, '}' starts an escape, and a bare '*' would be read as a run
// length.
bool NeedsEscape(uint8_t byte) {
    return byte == '#' || byte == '$' || byte == '}' || byte == '*';
}

}  // namespace

uint8_t Checksum(std::string_view payload) {
    uint8_t sum = 0;
    for (const char c : payload) {
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    }
    return sum;
}

std::string FramePacket(std::string_view payload) {
    char tail[4];
    // Two digits are needed even for small sums, since the reader takes exactly two characters
    // after '#'. "OK" adds up to 0x4F + 0x4B = 0x9A and is framed as "$OK#9a".
    std::snprintf(tail, sizeof tail, "#%02x", Checksum(payload));
    std::string packet;
    packet.reserve(payload.size() + 4);
    packet += '$';
    packet += payload;
    packet += tail;
    return packet;
}

std::string EscapeBinary(const uint8_t* bytes, size_t count) {
    std::string text;
    text.reserve(count + count / 16);
    for (size_t i = 0; i < count; ++i) {
        if (NeedsEscape(bytes[i])) {
            text += kEscape;
            // Flipping bit 0x20 moves the byte out of the reserved set: '#' (0x23) is sent as '}'
            // and 0x03.
            text += static_cast<char>(bytes[i] ^ 0x20);
        } else {
            text += static_cast<char>(bytes[i]);
        }
    }
    return text;
}

std::optional<std::vector<uint8_t>> UnescapeBinary(std::string_view text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kEscape) {
            bytes.push_back(static_cast<uint8_t>(text[i]));
            continue;
        }
        // An escape as the last character has nothing to apply to, so the text is rejected.
        if (++i == text.size()) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>(text[i] ^ 0x20));
    }
    return bytes;
}

// Expand runs before undoing escapes: an escaped '*' travels as '}' and 0x0A, and unescaping it
// first would make it look like a run.
std::optional<std::string> ExpandRunLength(std::string_view text) {
    std::string expanded;
    expanded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kRun) {
            expanded += text[i];
            continue;
        }
        if (expanded.empty() || i + 1 == text.size()) {
            return std::nullopt;
        }
        // The count excludes the character already written. In "0* " the space is 32, so 32 - 29 =
        // 3 more zeros follow and the result is "0000".
        const int repeats = static_cast<unsigned char>(text[++i]) - kRunOffset;
        if (repeats < 0) {
            return std::nullopt;
        }
        expanded.append(static_cast<size_t>(repeats), expanded.back());
    }
    return expanded;
}

std::string HexText(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(2 * count, '0');
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    return text;
}

std::optional<std::vector<uint8_t>> HexBytes(std::string_view text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

std::optional<uint64_t> HexNumber(std::string_view text) {
    // Sixteen digits fill the 64 bits; a longer text would shift its leading digits out, so it is
    // refused even if they are zeros.
    if (text.empty() || text.size() > 16) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

PacketTooLong::PacketTooLong()
    : std::runtime_error("a packet longer than " + std::to_string(kLargestPayload) + " bytes") {}

void PacketReader::Feed(const char* bytes, size_t count) {
    // What was taken goes; the bytes left are at most one unfinished packet and events not yet taken.
    m_sBuffer.erase(0, m_uiOffset);
    m_uiScanned = m_uiScanned > m_uiOffset ? m_uiScanned - m_uiOffset : 0;
    m_uiOffset = 0;
    m_sBuffer.append(bytes, count);
}

std::optional<StreamEvent> PacketReader::Next() {
    while (m_uiOffset < m_sBuffer.size()) {
        const char c = m_sBuffer[m_uiOffset];
        if (c == kAck || c == kNack || c == kInterrupt) {
            ++m_uiOffset;
            StreamEvent event;
            event.kind = c == kAck    ? StreamEvent::Kind::kAck
                         : c == kNack ? StreamEvent::Kind::kNack
                                      : StreamEvent::Kind::kInterrupt;
            return event;
        }
        if (c == '$') {
            return TakePacket();
        }
        ++m_uiOffset;  // noise between packets
    }
    return std::nullopt;
}

std::optional<StreamEvent> PacketReader::TakePacket() {
    const size_t start = m_uiOffset + 1;
    const size_t hash = m_sBuffer.find('#', std::max(m_uiScanned, start));
    m_uiScanned = hash == std::string::npos ? m_sBuffer.size() : hash;
    if (m_uiScanned - start > kLargestPayload) {
        throw PacketTooLong();
    }
    if (hash == std::string::npos || hash + 2 >= m_sBuffer.size()) {
        return std::nullopt;  // the packet is not complete yet: both checksum digits are needed
    }
    StreamEvent event;
    event.sPayload = m_sBuffer.substr(start, hash - start);
    const std::optional<uint64_t> sent = HexNumber(std::string_view(m_sBuffer).substr(hash + 1, 2));
    event.bChecksumValid = sent && *sent == Checksum(event.sPayload);
    m_uiOffset = hash + 3;
    m_uiScanned = 0;
    return event;
}

}  // namespace remote
