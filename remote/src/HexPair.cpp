/*
 * Splits text such as "1000,20" at its first comma and reads both halves as hexadecimal, giving
 * 0x1000 and 0x20, or nothing when either half fails.
 */
#include "remote/HexPair.h"

#include "remote/Packet.h"

namespace remote {

std::optional<HexPair> ParseHexPair(std::string_view text) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<uint64_t> first = HexNumber(text.substr(0, comma));
    const std::optional<uint64_t> second = HexNumber(text.substr(comma + 1));
    if (!first || !second) {
        return std::nullopt;
    }
    return HexPair{*first, *second};
}

}  // namespace remote
