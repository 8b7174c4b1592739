// An input cut into the pieces in which a byte stream delivers it, so that a harness also varies where reads
// end: the first byte gives the number of cuts (0-7), each of the next bytes the length of one piece (0-255),
// and the rest of the input is the last piece. Pieces may be empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

constexpr size_t kMostCuts = 7;

inline std::vector<std::string> InputPieces(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces;
    if (size == 0) {
        return pieces;
    }
    const size_t cuts = std::min<size_t>(data[0] % (kMostCuts + 1), size - 1);
    const uint8_t* lengths = data + 1;
    const uint8_t* at = lengths + cuts;
    const uint8_t* const end = data + size;
    for (size_t i = 0; i < cuts; ++i) {
        const size_t length = std::min<size_t>(lengths[i], static_cast<size_t>(end - at));
        pieces.emplace_back(reinterpret_cast<const char*>(at), length);
        at += length;
    }
    pieces.emplace_back(reinterpret_cast<const char*>(at), static_cast<size_t>(end - at));
    return pieces;
}

}  // namespace fuzz
