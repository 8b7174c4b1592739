// The only conversions of configuration attribute texts to numbers. Both are lenient by design: a stray
// character is skipped, never an error, so that a garbled value degrades to a number instead of a failure.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>

// Hexadecimal text with an optional "0x"/"0X" prefix; non-hex characters are skipped, the low 32 bits are
// kept. An empty or absent text gives 0.
uint32_t ParseHexValue(const XMLCh* text);

// Decimal text with an optional point; every other character (signs included) is skipped, and all digits
// after the first point count as fraction. An empty or absent text gives 0.0.
double ParseDecimalValue(const XMLCh* text);
