// Quantities as the user reads them in lines and summaries.
#pragma once

#include <cstdint>
#include <string>

namespace flashkit {

// "1.5 MiB", "512 B"
std::string ByteText(uint64_t bytes);
// "1 sector", "2 sectors": a count with its noun, plural where it needs one.
std::string CountText(uint64_t count, const char* noun);

}  // namespace flashkit
