/*
 * Widens a load's blocks to whole correction units, filling the added bytes through the caller's
 * function, and cuts the result into pieces of whole units. Blocks must come in ascending address
 * order without overlap, because each one is compared only with the run built last.
 */
#include "flashkit/CorrectionUnits.h"

#include <algorithm>

#include "image/BlockView.h"
#include "tolvaric/PropertyNames.h"

namespace flashkit {
namespace {

uint64_t UnitStart(uint64_t address) {
    return address - address % kCorrectionUnitBytes;
}

// `end` is exclusive, and one already on a boundary stays. The 64-bit sum keeps an end at 2^32
// from wrapping.
uint64_t UnitEnd(uint64_t end) {
    return UnitStart(end + kCorrectionUnitBytes - 1);
}

// Appends to `block` the filled bytes up to `end`.
void FillUpTo(image::ImageBlock& block, uint64_t end, const UnitFill& fill) {
    const uint64_t start = block.End();
    if (end <= start) {
        return;
    }
    block.vBytes.resize(end - block.uiAddress);
    fill(static_cast<uint32_t>(start), block.vBytes.data() + (start - block.uiAddress),
         static_cast<uint32_t>(end - start));
}

}  // namespace

bool HandsWholeUnits(const PropertyMap& properties) {
    return properties.at(tolvaric::kFlashAutoECCSetting) == "1" &&
           properties.at(tolvaric::kFlashProgramVerifyOnly) != "1";
}

std::vector<image::ImageBlock> WholeCorrectionUnits(const std::vector<image::ImageBlock>& blocks,
                                                    const UnitFill& fill, uint32_t maxBytes) {
    std::vector<image::ImageBlock> whole;
    for (const image::ImageBlock& block : blocks) {
        if (block.vBytes.empty()) {
            continue;
        }
        // A block that starts in or right after the last unit continues the run. With units of 8
        // bytes, blocks 0x02-0x03 and 0x06-0x09 become one run 0x00-0x0F: the second block
        // replaces the filling from 0x06 on.
        if (whole.empty() || whole.back().End() < UnitStart(block.uiAddress)) {
            whole.push_back({static_cast<uint32_t>(UnitStart(block.uiAddress)), {}});
        }
        image::ImageBlock& joined = whole.back();
        // The filling of the last unit ends where this block's bytes begin, where it reaches so far.
        joined.vBytes.resize(std::min<uint64_t>(joined.vBytes.size(), block.uiAddress - joined.uiAddress));
        FillUpTo(joined, block.uiAddress, fill);
        joined.vBytes.insert(joined.vBytes.end(), block.vBytes.begin(), block.vBytes.end());
        FillUpTo(joined, UnitEnd(block.End()), fill);
    }
    // Rounded down to whole units, but at least one: with units of 8 bytes, 20 gives 16 and 5
    // gives 8.
    const uint32_t pieceBytes = std::max(kCorrectionUnitBytes, maxBytes - maxBytes % kCorrectionUnitBytes);
    return image::CutPieces(image::ViewsOf(whole), pieceBytes);
}

}  // namespace flashkit
