/*
 * Splits range text into low and high address pairs, treating commas and dashes alike;
 * RequireCompleteRange then rejects a list that ended up without a pair by throwing.
 */
#include "flash/RangeText.h"

#include <stdexcept>

#include "flash/HexNumber.h"

namespace {

constexpr const char* kNoCompleteRange =
    "Range mode is on, but FlashRangeAddr gives no complete address range";

}  // namespace

std::vector<AddressRange> ParseRangeText(const std::string& text) {
    std::vector<AddressRange> ranges;
    AddressRange range;
    bool lowNext = true;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find_first_of(",-", pos);
        const std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (token.empty()) {
            continue;
        }
        ReadRangeToken(token, lowNext ? range.uiLow : range.uiHigh);
        if (!lowNext) {
            ranges.push_back(range);
        }
        // Flips only after a non-empty token, so a doubled separator as in "10--20" still gives
        // one pair; a last low address without its high one adds no range.
        lowNext = !lowNext;
    }
    return ranges;
}

void RequireCompleteRange(const std::vector<AddressRange>& ranges) {
    if (ranges.empty()) {
        throw std::runtime_error(kNoCompleteRange);
    }
}
