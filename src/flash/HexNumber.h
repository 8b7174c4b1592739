// Reading hexadecimal numbers from texts the way the C "%x" conversion does: leading blanks skipped, an
// optional 0x prefix, then hexadecimal digits up to the first other character. A number beyond 32 bits gives
// 0xFFFFFFFF, the end of the address space. The readers return false, leaving `value` unchanged, when the
// text holds no number there.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

namespace hex_number_detail {

constexpr uint64_t kBeyond32Bits = 0x100000000;

inline size_t SkipBlanks(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    return pos;
}

// The optional 0x prefix and the digits from `pos`; a number beyond 32 bits reads as kBeyond32Bits.
inline bool ReadDigits(const std::string& text, size_t pos, uint64_t& number) {
    const bool prefixed = text.compare(pos, 2, "0x") == 0 || text.compare(pos, 2, "0X") == 0;
    const size_t digitsStart = prefixed ? pos + 2 : pos;
    uint64_t read = 0;
    size_t end = digitsStart;
    for (; end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])); ++end) {
        const char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(text[end])));
        read =
            std::min<uint64_t>((read << 4) | (digit <= '9' ? digit - '0' : digit - 'a' + 10), kBeyond32Bits);
    }
    if (end == digitsStart && !prefixed) {
        return false;
    }
    number = read;
    return true;
}

inline uint32_t Clamped(uint64_t number) {
    return static_cast<uint32_t>(std::min<uint64_t>(number, 0xFFFFFFFF));
}

}  // namespace hex_number_detail

// A field of a record (the count, address and data digits of an S-record): digits only. A sign is no part of
// such a field, so a stray '-' gives no number rather than an address or byte that the record does not hold.
inline bool ReadHexNumber(const std::string& text, uint32_t& value) {
    uint64_t number = 0;
    if (!hex_number_detail::ReadDigits(text, hex_number_detail::SkipBlanks(text), number)) {
        return false;
    }
    value = hex_number_detail::Clamped(number);
    return true;
}

// A token of the user's range text, read as "%x" reads it also in its sign: after the blanks an optional '+'.
// (A '-' never reaches here: it separates the tokens.)
inline bool ReadRangeToken(const std::string& text, uint32_t& value) {
    size_t pos = hex_number_detail::SkipBlanks(text);
    if (pos < text.size() && text[pos] == '+') {
        ++pos;
    }
    uint64_t number = 0;
    if (!hex_number_detail::ReadDigits(text, pos, number)) {
        return false;
    }
    value = hex_number_detail::Clamped(number);
    return true;
}
