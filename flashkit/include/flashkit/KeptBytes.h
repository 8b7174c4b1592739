// --keep-unwritten: a load erases every flash sector it touches, and with it whatever the image does not
// cover there. Before the load, those bytes of each touched sector that are not erased are read through the
// host, so that the load programs them back with the image and a small patch keeps the rest of its sector.
#pragma once

#include <cstdint>
#include <vector>

#include "flashkit/DeviceDescription.h"
#include "flashkit/LoadPlan.h"
#include "image/Image.h"
#include "tolvaric/IFlashHost.h"

namespace flashkit {

// The bytes of the plan's touched flash sectors (not OTP areas, which are never erased) that the plan does
// not write, from the first to the last that is not erased in each sector, as runs.
std::vector<image::ImageBlock> ReadUnwrittenBytes(IFlashHost& host, const LoadPlan& plan,
                                                  const DeviceDescription& device);

// `runs` and `kept` (which do not overlap) as one image's blocks, in pieces of `blockSize`.
std::vector<image::ImageBlock> WithKeptBytes(const std::vector<image::ImageBlock>& runs,
                                             const std::vector<image::ImageBlock>& kept, uint32_t blockSize);

struct KeptCount {
    uint64_t ullData = 0;    // kept bytes that are not erased
    uint64_t ullErased = 0;  // erased bytes between them, programmed with the erased value
};

// How many bytes of `kept` lie in `blocks`.
KeptCount KeptBytesIn(const std::vector<image::ImageBlock>& kept,
                      const std::vector<image::ImageBlock>& blocks);

}  // namespace flashkit
