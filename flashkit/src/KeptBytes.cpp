#include "flashkit/KeptBytes.h"

#include <algorithm>

#include "flashkit/TargetReading.h"
#include "flashkit/UnchangedSectors.h"

namespace flashkit {
namespace {

// Appends the bytes of a sector read at `address` that the plan does not write, from the first to the last
// of them that is not erased: the erased bytes between are kept too, so that a sector's kept bytes are a few
// long runs (split only where the image's bytes lie) instead of a run per stretch of data. Programming an
// erased byte with the erased value changes nothing.
void KeepFrom(const std::vector<uint8_t>& bytes, uint32_t address, const LoadPlan& plan,
              std::vector<image::ImageBlock>& kept) {
    const uint64_t end = uint64_t{address} + bytes.size();
    std::vector<bool> written(bytes.size(), false);
    for (const image::ImageBlock& run : plan.WrittenRuns()) {
        for (uint64_t at = std::max<uint64_t>(run.uiAddress, address); at < std::min(run.End(), end); ++at) {
            written[at - address] = true;
        }
    }
    const auto data = [&](size_t i) { return bytes[i] != kErasedValue && !written[i]; };
    size_t first = 0;
    while (first < bytes.size() && !data(first)) {
        ++first;
    }
    size_t last = bytes.size();
    while (last > first && !data(last - 1)) {
        --last;
    }
    for (size_t i = first; i < last; ++i) {
        if (written[i]) {
            continue;
        }
        const auto at = static_cast<uint32_t>(address + i);
        if (kept.empty() || kept.back().End() != at) {
            kept.push_back({at, {}});
        }
        kept.back().vBytes.push_back(bytes[i]);
    }
}

}  // namespace

std::vector<image::ImageBlock> ReadUnwrittenBytes(IFlashHost& host, const LoadPlan& plan,
                                                  const DeviceDescription& device) {
    std::vector<image::ImageBlock> kept;
    std::vector<uint8_t> sector;
    for (const LoadUnit& unit : TouchedUnits(plan, device)) {
        if (unit.bOtp) {
            continue;
        }
        sector.resize(unit.uiLength);
        for (uint64_t offset = 0; offset < unit.uiLength; offset += kReadPiece) {
            const auto count = static_cast<uint32_t>(std::min<uint64_t>(kReadPiece, unit.uiLength - offset));
            ReadTargetBytes(host, static_cast<uint32_t>(unit.uiStart + offset), sector.data() + offset,
                            count);
        }
        KeepFrom(sector, unit.uiStart, plan, kept);
    }
    return kept;
}

std::vector<image::ImageBlock> WithKeptBytes(const std::vector<image::ImageBlock>& runs,
                                             const std::vector<image::ImageBlock>& kept, uint32_t blockSize) {
    image::Image image("");
    for (const std::vector<image::ImageBlock>* blocks : {&runs, &kept}) {
        for (const image::ImageBlock& block : *blocks) {
            image.Add(block.uiAddress, block.vBytes.data(), block.vBytes.size());
        }
    }
    return image.Pieces(blockSize);
}

KeptCount KeptBytesIn(const std::vector<image::ImageBlock>& kept,
                      const std::vector<image::ImageBlock>& blocks) {
    KeptCount count;
    for (const image::ImageBlock& a : kept) {
        for (const image::ImageBlock& b : blocks) {
            const uint64_t end = std::min(a.End(), b.End());
            for (uint64_t at = std::max<uint64_t>(a.uiAddress, b.uiAddress); at < end; ++at) {
                ++(a.vBytes[at - a.uiAddress] == kErasedValue ? count.ullErased : count.ullData);
            }
        }
    }
    return count;
}

}  // namespace flashkit
