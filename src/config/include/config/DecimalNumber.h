#pragma once

#include <cstdint>
#include <sstream>
#include <string>

// Bank and sector numbers: the text read as an unsigned decimal number by stream extraction (leading blanks
// skipped, reading stops at the first non-digit); a text that holds no number gives 0.
inline uint32_t ParseUnsignedDecimal(const std::string& text) {
    std::istringstream stream(text);
    uint32_t value = 0;
    stream >> value;
    return stream.fail() ? 0 : value;
}
