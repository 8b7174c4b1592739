// Loading an image file of any supported format into an Image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Image.h"
#include "ImageFormat.h"

namespace tolflash {

struct ImageRequest {
    std::string sPath;
    std::optional<ImageFormat> format;  // empty: told by content and extension
    std::optional<uint32_t> base;       // where a raw binary starts; a given base with no format means binary
};

// Throws an input error naming the file when it is missing, of no known format, malformed, overlapping
// itself or empty; a usage error for a raw binary without a base.
Image LoadImage(const ImageRequest& request);

}  // namespace tolflash
