// What every image reader must give when it takes a file: blocks in address order that do not overlap, none
// empty, none past the 32-bit address space; or an input error that names the file. Any other exception is a
// fault.
#pragma once

#include <functional>
#include <string>

#include "FuzzCheck.h"
#include "image/Image.h"
#include "image/ImageError.h"

namespace fuzz {

inline void CheckImage(const image::Image& image) {
    uint64_t previousEnd = 0;
    bool first = true;
    uint64_t bytes = 0;
    for (const image::ImageBlock& block : image.Blocks()) {
        FUZZ_CHECK(!block.vBytes.empty(), "an empty block");
        FUZZ_CHECK(block.End() <= (uint64_t{1} << 32), "a block past 4 GB");
        FUZZ_CHECK(first || block.uiAddress >= previousEnd, "blocks that overlap or are out of order");
        previousEnd = block.End();
        first = false;
        bytes += block.vBytes.size();
    }
    FUZZ_CHECK(bytes == image.ByteCount(), "the byte count is not the blocks' sum");
}

// Runs `read`; an image it returns must hold the invariants, an ImageError must be an unusable input naming
// the source.
inline void ReadImageChecked(const std::string& source, const std::function<image::Image()>& read) {
    try {
        CheckImage(read());
    } catch (const image::ImageError& error) {
        FUZZ_CHECK(error.GetKind() == image::ImageError::Kind::kUnusableInput, error.what());
        FUZZ_CHECK(std::string(error.what()).rfind(source, 0) == 0, error.what());
    }
}

}  // namespace fuzz
