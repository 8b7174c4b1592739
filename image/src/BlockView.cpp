#include "image/BlockView.h"

#include <algorithm>
#include <utility>

namespace image {
namespace {

// Where the piece that starts at blocks[index] + `offset` ends: at the next multiple of `maxBytes`, or
// before, where the run of blocks that meet each other ends.
uint64_t PieceEnd(const std::vector<BlockView>& blocks, size_t index, size_t offset, uint32_t maxBytes) {
    const uint64_t start = blocks[index].uiAddress + uint64_t{offset};
    const uint64_t boundary = (start / maxBytes + 1) * maxBytes;
    uint64_t end = blocks[index].End();
    for (size_t next = index + 1; end < boundary && next < blocks.size() && blocks[next].uiAddress == end;
         ++next) {
        end = blocks[next].End();
    }
    return std::min(end, boundary);
}

}  // namespace

std::vector<BlockView> ViewsOf(const std::vector<ImageBlock>& blocks) {
    std::vector<BlockView> views;
    views.reserve(blocks.size());
    for (const ImageBlock& block : blocks) {
        views.push_back({block.uiAddress, block.vBytes});
    }
    return views;
}

std::vector<ImageBlock> JoinBlocks(const std::vector<BlockView>& blocks) {
    std::vector<ImageBlock> joined;
    for (size_t first = 0; first < blocks.size();) {
        size_t end = first + 1;  // one past the last block that meets the one before it
        uint64_t size = blocks[first].bytes.size();
        for (; end < blocks.size() && blocks[end].uiAddress == blocks[end - 1].End(); ++end) {
            size += blocks[end].bytes.size();
        }
        ImageBlock block{blocks[first].uiAddress, {}};
        block.vBytes.reserve(size);
        for (size_t index = first; index < end; ++index) {
            block.vBytes.insert(block.vBytes.end(), blocks[index].bytes.begin(), blocks[index].bytes.end());
        }
        joined.push_back(std::move(block));
        first = end;
    }
    return joined;
}

std::vector<ImageBlock> CutPieces(const std::vector<BlockView>& blocks, uint32_t maxBytes) {
    std::vector<ImageBlock> pieces;
    size_t index = 0;   // the block of the next byte to cut
    size_t offset = 0;  // that byte's offset in it
    while (index < blocks.size()) {
        if (blocks[index].bytes.empty()) {
            ++index;
            continue;
        }
        const uint64_t start = blocks[index].uiAddress + uint64_t{offset};
        const uint64_t end = PieceEnd(blocks, index, offset, maxBytes);
        ImageBlock piece{static_cast<uint32_t>(start), {}};
        piece.vBytes.reserve(end - start);
        while (piece.End() < end) {
            const ByteView bytes = blocks[index].bytes;
            const size_t count = std::min<uint64_t>(bytes.size() - offset, end - piece.End());
            piece.vBytes.insert(piece.vBytes.end(), bytes.begin() + offset, bytes.begin() + offset + count);
            offset += count;
            if (offset == bytes.size()) {
                ++index;
                offset = 0;
            }
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace image
