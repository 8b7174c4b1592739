// Fewer, larger writes where that changes nothing on the chip: blocks of one sector that the load erases
// first, lying close together, are handed to the plug-in as one, the gap between them filled with the erased
// value, which the erased cells hold already. One write call costs far more than a few bytes more in it
// (README.md, "Blocks joined", says how close).
#pragma once

#include <cstdint>
#include <vector>

#include "flashkit/CorrectionUnits.h"
#include "flashkit/DeviceDescription.h"
#include "flashkit/HostProperties.h"
#include "image/Image.h"

namespace flashkit {

// The gap under which a load with these properties joins blocks: `requested` where the load erases every
// sector it touches and programs all it is handed (necessary sectors, outside range mode, not verify-only,
// without kept bytes), and without automatic ECC, where a filled unit would get another correction byte than
// the erase leaves (whole units are joined then, and no more); 0, joining nothing, elsewhere.
uint32_t JoinGap(uint32_t requested, const PropertyMap& properties, bool keepsUnwritten);

// `blocks` (in address order, not overlapping) with each two neighbours joined whose gap is shorter than
// `gap` and lies inside the data or the correction area of one of the `erased` sectors, the gap filled with
// the erased value; cut again into pieces of at most `blockSize`, as the load cuts the image.
std::vector<image::ImageBlock> JoinCloseBlocks(const std::vector<image::ImageBlock>& blocks,
                                               const std::vector<FlashSector>& erased, uint32_t gap,
                                               uint32_t blockSize);

// The blocks a load hands the plug-in for its `pieces`: close blocks joined where `joinGap` (JoinGap's) is
// not 0; else, with automatic ECC, whole correction units, filled by `fill`; else the pieces as they are.
std::vector<image::ImageBlock> HandedBlocks(std::vector<image::ImageBlock> pieces,
                                            const std::vector<FlashSector>& erased,
                                            const PropertyMap& properties, uint32_t joinGap,
                                            const UnitFill& fill, uint32_t blockSize);

}  // namespace flashkit
