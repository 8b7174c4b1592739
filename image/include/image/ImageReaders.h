// One reader per image format. Each takes a view of the file's whole content (so that it can be fed without
// a file) and `source`, the name that its messages give the file; it throws an input error that names the
// file (and, for the text formats, the line) when the content cannot be used.
#pragma once

#include <cstdint>
#include <string>

#include "image/ByteView.h"
#include "image/Image.h"

namespace image {

// The PT_LOAD segments' file bytes at their physical addresses; the bytes beyond a segment's file size (its
// zero-initialised part) are not part of the image. Only 32-bit ARM files are taken; the image keeps the data
// byte order the file declares.
Image ReadElfImage(const std::string& source, ByteView bytes);
// A file that may be cut short (no end-of-file record) is refused, or with `allowIncomplete` taken with a
// warning.
Image ReadIntelHexImage(const std::string& source, ByteView bytes, bool allowIncomplete);
// A file that may be cut short (no termination record, or a count record that disagrees with the data
// records before it) is refused, or with `allowIncomplete` taken with a warning.
Image ReadSrecordImage(const std::string& source, ByteView bytes, bool allowIncomplete);
// All the bytes from `base` on.
Image ReadBinaryImage(const std::string& source, ByteView bytes, uint32_t base);

}  // namespace image
