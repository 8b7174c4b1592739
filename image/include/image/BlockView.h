// Blocks of an image seen where their bytes are kept, and what is made of them with one copy of the bytes:
// the blocks joined where they meet, and the pieces that a load hands over.
#pragma once

#include <cstdint>
#include <vector>

#include "image/ByteView.h"
#include "image/Image.h"

namespace image {

// A block's bytes where they are kept.
struct BlockView {
    uint32_t uiAddress = 0;
    ByteView bytes;

    uint64_t End() const { return uint64_t{uiAddress} + bytes.size(); }
};

std::vector<BlockView> ViewsOf(const std::vector<ImageBlock>& blocks);

// Both take `blocks` in address order and not overlapping, and size each block they make before they copy
// into it.
// The blocks, those that meet joined into one.
std::vector<ImageBlock> JoinBlocks(const std::vector<BlockView>& blocks);
// The blocks cut so that no piece is longer than `maxBytes` or crosses a multiple of it; a block that meets
// the one before it continues that one's piece.
std::vector<ImageBlock> CutPieces(const std::vector<BlockView>& blocks, uint32_t maxBytes);

}  // namespace image
