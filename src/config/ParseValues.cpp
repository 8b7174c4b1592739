/*
 * Turns zero-terminated XMLCh text into numbers in a single scan, accumulating the digits it
 * recognises.
 */
#include "config/ParseValues.h"

namespace {

// Value of a hexadecimal digit, or -1 for any other character.
int HexDigitValue(XMLCh character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    return -1;
}

}  // namespace

uint32_t ParseHexValue(const XMLCh* text) {
    if (text == nullptr) {
        return 0;
    }
    const XMLCh* position = text;
    // Index 1 is read only when index 0 holds '0', so an empty text is not read past its
    // terminator.
    if (position[0] == '0' && (position[1] == 'x' || position[1] == 'X')) {
        position += 2;
    }
    uint32_t value = 0;
    for (; *position != 0; ++position) {
        const int digit = HexDigitValue(*position);
        if (digit >= 0) {
            // Unsigned arithmetic wraps, so of more than eight digits the last eight remain:
            // "123456789" gives 0x23456789.
            value = value * 16 + static_cast<uint32_t>(digit);
        }
    }
    return value;
}

double ParseDecimalValue(const XMLCh* text) {
    if (text == nullptr) {
        return 0.0;
    }
    double value = 0.0;
    double divisor = 1.0;
    bool pointSeen = false;
    for (const XMLCh* position = text; *position != 0; ++position) {
        if (*position >= '0' && *position <= '9') {
            value = value * 10 + (*position - '0');
            if (pointSeen) {
                divisor *= 10;
            }
        } else if (*position == '.') {
            pointSeen = true;
        }
    }
    // "12.34" arrives here as 1234 with divisor 100; dividing once at the end avoids adding up
    // rounded fractions.
    return pointSeen ? value / divisor : value;
}
