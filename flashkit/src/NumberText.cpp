#include "flashkit/NumberText.h"

#include <cctype>
#include <cstdlib>

#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::UsageError;

namespace {

uint64_t ParseDigits(const std::string& digits, unsigned base, const std::string& text,
                     const std::string& what, uint64_t maximum) {
    if (digits.empty()) {
        throw UsageError(what + ": '" + text + "' is not a number");
    }
    uint64_t value = 0;
    for (const char c : digits) {
        const int digit =
            std::isdigit(static_cast<unsigned char>(c))
                ? c - '0'
                : (std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10 : 99);
        if (digit >= static_cast<int>(base)) {
            throw UsageError(what + ": '" + text + "' is not a number");
        }
        value = value * base + static_cast<unsigned>(digit);
        if (value > maximum) {
            throw UsageError(what + ": '" + text + "' is too large");
        }
    }
    return value;
}

bool HasHexPrefix(const std::string& text) {
    return text.size() > 1 && text[0] == '0' && (text[1] | 0x20) == 'x';
}

}  // namespace

uint64_t ParseNumber(const std::string& text, const std::string& what, uint64_t maximum) {
    return HasHexPrefix(text) ? ParseDigits(text.substr(2), 16, text, what, maximum)
                              : ParseDigits(text, 10, text, what, maximum);
}

uint32_t ParseHexNumber(const std::string& text, const std::string& what) {
    return static_cast<uint32_t>(
        ParseDigits(HasHexPrefix(text) ? text.substr(2) : text, 16, text, what, UINT32_MAX));
}

std::chrono::milliseconds ParseSeconds(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(seconds > 0) || seconds > 3600) {
        throw UsageError(what + ": expected a number of seconds up to 3600, not '" + text + "'");
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

}  // namespace flashkit
