// Two hex numbers separated by a comma, the shape of most packet arguments: "<address>,<length>" (m, M, X,
// vFlashErase), "<offset>,<length>" (qXfer), "<address>,<kind>" (Z, z).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace remote {

struct HexPair {
    uint64_t ullFirst = 0;
    uint64_t ullSecond = 0;
};

// nullopt for anything but two hex numbers (at most 16 digits each) and one comma.
std::optional<HexPair> ParseHexPair(std::string_view text);

}  // namespace remote
