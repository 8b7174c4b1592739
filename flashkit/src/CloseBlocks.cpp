#include "flashkit/CloseBlocks.h"

#include <optional>

#include "config/AddressArea.h"
#include "flashkit/CorrectionUnits.h"
#include "flashkit/FlashOptions.h"
#include "image/BlockView.h"

namespace flashkit {
namespace {

// The first address of the erased sector's data or correction area that holds `address`; nullopt for none.
std::optional<uint32_t> ErasedAreaAt(const std::vector<FlashSector>& erased, uint32_t address) {
    for (const FlashSector& sector : erased) {
        if (InArea(address, sector.uiStartAddress, sector.uiLength)) {
            return sector.uiStartAddress;
        }
        if (InArea(address, sector.uiCorrectionStartAddress, sector.uiCorrectionLength)) {
            return sector.uiCorrectionStartAddress;
        }
    }
    return std::nullopt;
}

// Whether the bytes from `start` up to `end` (not empty) lie in one erased area: its first and its last do.
bool InOneErasedArea(const std::vector<FlashSector>& erased, uint64_t start, uint64_t end) {
    const std::optional<uint32_t> first = ErasedAreaAt(erased, static_cast<uint32_t>(start));
    return first && first == ErasedAreaAt(erased, static_cast<uint32_t>(end - 1));
}

}  // namespace

uint32_t JoinGap(uint32_t requested, const PropertyMap& properties, bool keepsUnwritten) {
    return ErasesTouchedSectors(properties) && !keepsUnwritten && !HandsWholeUnits(properties) ? requested
                                                                                               : 0;
}

std::vector<image::ImageBlock> JoinCloseBlocks(const std::vector<image::ImageBlock>& blocks,
                                               const std::vector<FlashSector>& erased, uint32_t gap,
                                               uint32_t blockSize) {
    // The gaps are views of one run of erased bytes, so that the pieces are the only copy.
    const std::vector<uint8_t> filling(gap, kErasedValue);
    std::vector<image::BlockView> views;
    views.reserve(blocks.size());
    for (const image::ImageBlock& block : blocks) {
        if (!views.empty()) {
            const uint64_t end = views.back().End();
            if (end < block.uiAddress && block.uiAddress - end < gap &&
                InOneErasedArea(erased, end, block.uiAddress)) {
                views.push_back({static_cast<uint32_t>(end), {filling.data(), block.uiAddress - end}});
            }
        }
        views.push_back({block.uiAddress, block.vBytes});
    }
    return image::CutPieces(views, blockSize);
}

std::vector<image::ImageBlock> HandedBlocks(std::vector<image::ImageBlock> pieces,
                                            const std::vector<FlashSector>& erased,
                                            const PropertyMap& properties, uint32_t joinGap,
                                            const UnitFill& fill, uint32_t blockSize) {
    if (joinGap != 0) {
        return JoinCloseBlocks(pieces, erased, joinGap, blockSize);
    }
    return HandsWholeUnits(properties) ? WholeCorrectionUnits(pieces, fill, blockSize) : pieces;
}

}  // namespace flashkit
