// Numbers the user types: addresses and lengths in hex (0x...) or decimal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace flashkit {

// Throws a usage error "<what>: ..." unless the whole text is a number that fits `maximum`.
uint64_t ParseNumber(const std::string& text, const std::string& what, uint64_t maximum = UINT32_MAX);
// Hex digits with or without 0x, as address ranges are written.
uint32_t ParseHexNumber(const std::string& text, const std::string& what);
// A time-out in seconds, fractions allowed, above 0 and up to an hour; a usage error "<what>: ..." otherwise.
std::chrono::milliseconds ParseSeconds(const std::string& text, const std::string& what);

}  // namespace flashkit
