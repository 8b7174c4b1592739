// SHA-256 of a file's bytes, for the production log's record of the image each board got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolflash {

// The digest as 64 lower-case hex digits.
std::string Sha256Hex(const uint8_t* data, size_t size);

}  // namespace tolflash
