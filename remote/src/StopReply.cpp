/*
 * Turns the payload of a stop reply into a StopReply. The first letter selects the form: S and T
 * carry a two-digit hex code, W and X a code that runs up to a semicolon. Only T may bring
 * register values, which ReadPairs stores. A malformed payload gives nullopt, not a half-filled
 * reply.
 */
#include "remote/StopReply.h"

#include <algorithm>

#include "remote/Packet.h"

namespace remote {
namespace {

bool AllHex(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// The n:r pairs after a T reply's signal.
bool ReadPairs(std::string_view pairs, StopReply& reply) {
    while (!pairs.empty()) {
        const size_t end = pairs.find(';');
        const std::string_view pair = pairs.substr(0, end);
        pairs = end == std::string_view::npos ? std::string_view() : pairs.substr(end + 1);
        const size_t colon = pair.find(':');
        if (colon == std::string_view::npos) {
            return false;
        }
        const std::string_view name = pair.substr(0, colon);
        // A name with other characters, such as "thread", is no register number: the pair is
        // skipped without looking at its value.
        if (!AllHex(name)) {
            continue;
        }
        const std::optional<uint64_t> number = HexNumber(name);
        std::optional<std::vector<uint8_t>> value = HexBytes(pair.substr(colon + 1));
        // "0f:78563412" stores four bytes for register 15. An empty value or a number above 0xFFFF
        // spoils the whole reply.
        if (!number || *number > 0xFFFF || !value || value->empty()) {
            return false;
        }
        reply.registers[static_cast<unsigned>(*number)] = std::move(*value);
    }
    return true;
}

}  // namespace

std::optional<StopReply> ParseStopReply(std::string_view payload) {
    if (payload.empty()) {
        return std::nullopt;
    }
    StopReply reply;
    const char letter = payload[0];
    std::string_view code = payload.substr(1);
    std::string_view pairs;
    if (letter == 'S' || letter == 'T') {
        // The min() keeps substr from throwing when fewer than two characters follow the letter.
        pairs = code.substr(std::min<size_t>(2, code.size()));
        code = code.substr(0, 2);
    } else if (letter == 'W' || letter == 'X') {
        code = code.substr(0, code.find(';'));  // ";process:pid" names the process, of which there is one
        reply.kind = letter == 'W' ? StopReply::Kind::kExited : StopReply::Kind::kTerminated;
    } else {
        return std::nullopt;
    }
    // Eight hex digits are 32 bits, the most that uiCode is given.
    const std::optional<uint64_t> value = code.size() <= 8 ? HexNumber(code) : std::nullopt;
    const bool pairsGood = letter == 'T' ? ReadPairs(pairs, reply) : pairs.empty();
    if (!value || (letter != 'W' && letter != 'X' && code.size() != 2) || !pairsGood) {
        return std::nullopt;
    }
    reply.uiCode = static_cast<unsigned>(*value);
    return reply;
}

}  // namespace remote
