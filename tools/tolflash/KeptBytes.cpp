/*
 * Collects the bytes a load would lose from the units it touches, and merges them with the image's
 * own runs. ReadUnwrittenBytes reads the touched units piece by piece and KeepFrom filters each
 * piece into runs; WithKeptBytes then joins those with the planned runs, and KeptBytesIn counts
 * how many of them fall into a given set of blocks. The reading has to come before the load erases
 * anything.
 */
#include "KeptBytes.h"

#include <algorithm>

#include "TargetReading.h"
#include "UnchangedSectors.h"

namespace tolflash {
namespace {

constexpr uint8_t kErased = 0xFF;

// Appends the bytes read at `address` that the plan does not write and that are not erased.
void KeepFrom(const std::vector<uint8_t>& bytes, uint32_t address, const LoadPlan& plan,
              std::vector<ImageBlock>& kept) {
    // 64-bit, so that a piece ending at 0xFFFFFFFF has the end 0x100000000 and not 0.
    const uint64_t end = uint64_t{address} + bytes.size();
    std::vector<bool> written(bytes.size(), false);
    for (const ImageBlock& run : plan.WrittenRuns()) {
        // Clips the run to this piece; a run wholly outside it gives an empty loop.
        for (uint64_t at = std::max<uint64_t>(run.uiAddress, address); at < std::min(run.End(), end); ++at) {
            written[at - address] = true;
        }
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == kErased || written[i]) {
            continue;
        }
        const auto at = static_cast<uint32_t>(address + i);
        // A skipped byte breaks the run. Since `kept` is shared by successive calls, a run also
        // continues from one piece into the next when the addresses meet.
        if (kept.empty() || kept.back().End() != at) {
            kept.push_back({at, {}});
        }
        kept.back().vBytes.push_back(bytes[i]);
    }
}

}  // namespace

std::vector<ImageBlock> ReadUnwrittenBytes(IFlashHost& host, const LoadPlan& plan,
                                           const DeviceDescription& device) {
    std::vector<ImageBlock> kept;
    std::vector<uint8_t> buffer(kReadPiece);
    for (const LoadUnit& unit : TouchedUnits(plan, device)) {
        if (unit.bOtp) {
            continue;
        }
        for (uint64_t address = unit.uiStart; address < unit.End(); address += kReadPiece) {
            // The last piece of a unit may be shorter, so reading never goes past the unit's end.
            const auto count = static_cast<uint32_t>(std::min<uint64_t>(kReadPiece, unit.End() - address));
            buffer.resize(count);
            ReadTargetBytes(host, static_cast<uint32_t>(address), buffer.data(), count);
            KeepFrom(buffer, static_cast<uint32_t>(address), plan, kept);
        }
    }
    return kept;
}

std::vector<ImageBlock> WithKeptBytes(const std::vector<ImageBlock>& runs,
                                      const std::vector<ImageBlock>& kept, uint32_t blockSize) {
    Image image("");
    for (const std::vector<ImageBlock>* blocks : {&runs, &kept}) {
        for (const ImageBlock& block : *blocks) {
            image.Add(block.uiAddress, block.vBytes.data(), block.vBytes.size());
        }
    }
    return image.Pieces(blockSize);
}

uint64_t KeptBytesIn(const std::vector<ImageBlock>& kept, const std::vector<ImageBlock>& blocks) {
    uint64_t count = 0;
    for (const ImageBlock& a : kept) {
        for (const ImageBlock& b : blocks) {
            // The overlap of two half-open ranges: 0x100-0x180 and 0x140-0x200 share 0x40 bytes. A
            // byte counts once per block holding it, so the blocks should not overlap.
            const uint64_t first = std::max<uint64_t>(a.uiAddress, b.uiAddress);
            const uint64_t end = std::min(a.End(), b.End());
            count += first < end ? end - first : 0;
        }
    }
    return count;
}

}  // namespace tolflash
