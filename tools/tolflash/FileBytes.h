// Whole-file reading: the image loader reads a file once and hands its bytes to the reader of its format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolflash {

// The file's bytes; throws an input error naming the file when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace tolflash
