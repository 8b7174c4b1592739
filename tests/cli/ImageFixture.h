// What the image tests share: images loaded as tolflash loads them, the error a refused one gets, the blocks
// an image should hold, and ELF files made field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ElfBuilder.h"
#include "flashkit/ImageErrors.h"
#include "image/ImageLoader.h"

namespace image_test {

struct Refusal {
    toolkit::ExitCode code = toolkit::ExitCode::kSuccess;
    std::string sMessage;
};

image::ImageRequest RequestFor(const std::string& path, bool allowIncomplete = false);
// The error that loading ends in; fails the test when the image loads.
Refusal RefusalOf(const image::ImageRequest& request);
// Expects the image to hold exactly `expected`; `what` names the case in a failure.
void ExpectBlocks(const image::Image& image, const std::vector<image::ImageBlock>& expected,
                  const std::string& what);
std::vector<uint8_t> BytesOf(const std::string& text);

using test_support::ElfLayout;

// An executable with one PT_LOAD segment whose file bytes are `data` at the physical address `address` (its
// virtual address differs, and its memory size is larger, as for initialised data).
std::string ElfFile(const ElfLayout& layout, uint64_t address, const std::string& data);

}  // namespace image_test
