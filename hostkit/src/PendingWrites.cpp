/*
 * Keeps written bytes as runs in the order they were added and answers reads from them. Add joins
 * a write to the newest run only, so a later run always holds newer data than an earlier one, even
 * where the two overlap. Answer relies on that order and searches from the back.
 */
#include "hostkit/PendingWrites.h"

#include <algorithm>

namespace hostkit {

void PendingWrites::Add(uint32_t address, const uint8_t* bytes, size_t count) {
    if (count == 0) {
        return;
    }
    const uint64_t end = uint64_t{address} + count;
    // A write that merely touches the newest run is merged as well. One that overlaps only an
    // older run still gets its own run, which keeps the newer bytes behind the older ones.
    if (m_vRuns.empty() || address > m_vRuns.back().End() || end < m_vRuns.back().uiAddress) {
        m_vRuns.push_back({address, std::vector<uint8_t>(bytes, bytes + count)});
        return;
    }
    Run& last = m_vRuns.back();
    const uint32_t start = std::min(address, last.uiAddress);
    std::vector<uint8_t> merged(static_cast<size_t>(std::max(end, last.End()) - start));
    // Old bytes go in first so that the new ones win. With 4 bytes at 0x100 and 4 more at 0x102,
    // merged has 6 bytes: old at 0 to 3, then new at 2 to 5.
    std::copy(last.vBytes.begin(), last.vBytes.end(), merged.begin() + (last.uiAddress - start));
    std::copy(bytes, bytes + count, merged.begin() + (address - start));
    last.uiAddress = start;
    last.vBytes = std::move(merged);
}

bool PendingWrites::Overlaps(uint32_t address, size_t count) const {
    // The sum is 64-bit, so a range ending at the top of the 32-bit space does not wrap to 0.
    const uint64_t end = uint64_t{address} + count;
    return std::any_of(m_vRuns.begin(), m_vRuns.end(),
                       [&](const Run& run) { return run.uiAddress < end && address < run.End(); });
}

// Returns true only if the runs cover the whole range; on false, bytes may already be partly
// filled, and the positions not covered are left as they were.
bool PendingWrites::Answer(uint32_t address, uint8_t* bytes, size_t count) const {
    const uint64_t end = uint64_t{address} + count;
    std::vector<bool> covered(count, false);
    size_t coveredCount = 0;
    for (auto run = m_vRuns.rbegin(); run != m_vRuns.rend() && coveredCount < count; ++run) {
        const uint64_t first = std::max<uint64_t>(address, run->uiAddress);
        const uint64_t last = std::min(end, run->End());
        for (uint64_t at = first; at < last; ++at) {
            const size_t index = static_cast<size_t>(at - address);
            // A byte already set came from a newer run and must not be overwritten.
            if (!covered[index]) {
                bytes[index] = run->vBytes[static_cast<size_t>(at - run->uiAddress)];
                covered[index] = true;
                ++coveredCount;
            }
        }
    }
    return coveredCount == count;
}

}  // namespace hostkit
