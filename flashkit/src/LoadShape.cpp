#include "flashkit/LoadShape.h"

#include <algorithm>

namespace flashkit {
namespace {

// Blocks over a link: a sector or more each, and few enough that the plug-in's progress still moves.
constexpr uint32_t kLinkBlockSize = 0x100000;
// The round trips a split of one block into two costs: two more algorithm runs (program and verify) of four
// round trips each.
constexpr uint32_t kRoundTripsPerSplit = 8;

}  // namespace

LoadShape LoadShapeFor(size_t largestAccess) {
    if (largestAccess == 0) {
        return kDirectLoadShape;
    }
    const size_t gap = std::min<size_t>(largestAccess * kRoundTripsPerSplit, kMostJoinGap);
    return {kLinkBlockSize, static_cast<uint32_t>(std::max<size_t>(gap, kDirectLoadShape.uiJoinGap))};
}

}  // namespace flashkit
