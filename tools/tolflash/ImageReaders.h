// One reader per image format. Each reads the whole file and throws an input error that names the file (and,
// for the text formats, the line) when it cannot be used.
#pragma once

#include <cstdint>
#include <string>

#include "Image.h"

namespace tolflash {

// The PT_LOAD segments' file bytes at their physical addresses; the bytes beyond a segment's file size (its
// zero-initialised part) are not part of the image.
Image ReadElfImage(const std::string& path);
Image ReadIntelHexImage(const std::string& path);
Image ReadSrecordImage(const std::string& path);
// The whole file from `base` on.
Image ReadBinaryImage(const std::string& path, uint32_t base);

}  // namespace tolflash
