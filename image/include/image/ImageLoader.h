// Loading an image file of any supported format into an Image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/Image.h"
#include "image/ImageFormat.h"

namespace image {

struct ImageRequest {
    std::string sPath;
    std::optional<ImageFormat> format;  // empty: told by content and extension
    std::optional<uint32_t> base;       // where a raw binary starts; a file of no told format is then one
    bool bAllowIncomplete = false;      // take a text image that may be cut short, with a warning
};

// Reads the file once and hands its bytes to the reader of its format. Throws an input error naming the file
// when it is missing, a directory, malformed, overlapping itself or empty; a usage error when its format is
// not told (no --format, no --base) or a raw binary has no base.
Image LoadImage(const ImageRequest& request);

}  // namespace image
