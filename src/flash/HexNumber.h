#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

// Reads a hexadecimal number from the start of `text` the way the C "%x" conversion does: leading blanks
// skipped, an optional 0x prefix, then hexadecimal digits up to the first other character. A number beyond 32
// bits gives 0xFFFFFFFF, the end of the address space. Returns false, leaving `value` unchanged, when the
// text holds no number there.
inline bool ReadHexNumber(const std::string& text, uint32_t& value) {
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    const bool prefixed = text.compare(pos, 2, "0x") == 0 || text.compare(pos, 2, "0X") == 0;
    const size_t digitsStart = prefixed ? pos + 2 : pos;
    uint64_t number = 0;
    size_t end = digitsStart;
    for (; end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])); ++end) {
        const char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(text[end])));
        number =
            std::min<uint64_t>((number << 4) | (digit <= '9' ? digit - '0' : digit - 'a' + 10), 0x100000000);
    }
    if (end == digitsStart && !prefixed) {
        return false;
    }
    value = static_cast<uint32_t>(std::min<uint64_t>(number, 0xFFFFFFFF));
    return true;
}
