// The image formats tolflash reads, and how a file's format is told.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/ByteView.h"

namespace image {

enum class ImageFormat { kElf, kIntelHex, kSrecord, kBinary };

// "elf", "hex", "srec", "bin"; the text of an option value.
std::optional<ImageFormat> ParseImageFormatName(const std::string& name);
const char* ImageFormatName(ImageFormat format);

// Tells the format by the file's content `bytes` (ELF magic; ':' of Intel HEX, "S0".."S9" of S-records, after
// any blank lines) and the extension of `path` (.bin is always a raw binary); nothing when neither tells.
std::optional<ImageFormat> DetectImageFormat(const std::string& path, ByteView bytes);

}  // namespace image
