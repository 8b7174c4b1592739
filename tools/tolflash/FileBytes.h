// Whole-file reading for the image readers.
#pragma once

#include <string>
#include <vector>

namespace tolflash {

// The file's bytes; throws an input error naming the file when it cannot be read.
std::vector<char> ReadFileBytes(const std::string& path);

}  // namespace tolflash
