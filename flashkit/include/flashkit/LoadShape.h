// How a load's image is cut into the blocks handed to the plug-in, chosen by what one write costs the target.
// Each block costs the plug-in about three algorithm runs (erase, program, verify); over a GDB server's link
// each run costs four round trips (the algorithm's load, its start address, the run, its status word), while
// on a simulated chip it costs next to nothing. So a load over a link hands blocks of up to 1 MiB (the
// plug-in runs each through its RAM in chunks) and joins blocks of one erased sector across any gap whose
// filling travels in no more packets than the runs a split would take.
#pragma once

#include <cstddef>
#include <cstdint>

namespace flashkit {

struct LoadShape {
    uint32_t uiBlockSize = 0;  // the largest block handed to the plug-in per write
    uint32_t uiJoinGap = 0;    // blocks of one erased sector closer than this are joined
};

// A target reached without a link: blocks of 64 KiB, whose progress the user sees step by step, joined
// across gaps under 1 KiB.
constexpr LoadShape kDirectLoadShape{0x10000, 1024};

// The widest gap a load joins: a gap's filling is made once in memory.
constexpr uint32_t kMostJoinGap = 0x100000;

// The shape for a target whose memory accesses move at most `largestAccess` bytes each (the link's packet);
// 0, no limit: kDirectLoadShape.
LoadShape LoadShapeFor(size_t largestAccess);

}  // namespace flashkit
