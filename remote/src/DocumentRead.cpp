/*
 * Answers one ranged read of a document: "m" and the escaped piece when more follows, "l" when the
 * piece reaches the end or would start past it, "E00" for a malformed range.
 */
#include "remote/DocumentRead.h"

#include <optional>

#include "remote/HexPair.h"
#include "remote/Packet.h"

namespace remote {

std::string AnswerDocumentRead(std::string_view document, std::string_view range) {
    const std::optional<HexPair> part = ParseHexPair(range);
    if (!part) {
        return "E00";
    }
    if (part->ullFirst >= document.size()) {
        return "l";
    }
    // The length is cut at the end: of 10 bytes, the range 8,4 yields 2.
    const std::string_view piece = document.substr(part->ullFirst, part->ullSecond);
    const bool last = part->ullFirst + piece.size() >= document.size();
    return (last ? "l" : "m") + EscapeBinary(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
}

}  // namespace remote
