#include "flashkit/FlashAnswerSpans.h"

#include <algorithm>

#include "tolvaric/MemoryMapWord.h"

namespace flashkit {
namespace {

constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;

// The first address of the range and the one after its last, in both address maps.
void AddEdges(uint32_t first, uint32_t last, std::vector<uint64_t>& starts) {
    for (const uint64_t offset : {uint64_t{0}, uint64_t{tolvaric::kAliasOffset}}) {
        for (const uint64_t edge : {first + offset, last + offset + 1}) {
            if (edge < kAddressSpaceEnd) {
                starts.push_back(edge);
            }
        }
    }
}

}  // namespace

FlashAnswerSpans::FlashAnswerSpans(const DeviceDescription& device) : m_vStarts{0} {
    for (const NamedFlashRange& named : device.vRanges) {
        const FlashRange& range = named.range;
        if (range.bPresent) {
            AddEdges(range.uiStartAddress, range.uiEndAddress, m_vStarts);
            AddEdges(range.uiCorrectionStartAddress, range.uiCorrectionEndAddress, m_vStarts);
        }
    }
    std::sort(m_vStarts.begin(), m_vStarts.end());
    m_vStarts.erase(std::unique(m_vStarts.begin(), m_vStarts.end()), m_vStarts.end());
}

uint32_t FlashAnswerSpans::SpanStart(uint32_t address) const {
    return static_cast<uint32_t>(*(std::upper_bound(m_vStarts.begin(), m_vStarts.end(), address) - 1));
}

uint64_t FlashAnswerSpans::SpanEnd(uint32_t address) const {
    const auto next = std::upper_bound(m_vStarts.begin(), m_vStarts.end(), address);
    return next == m_vStarts.end() ? kAddressSpaceEnd : *next;
}

}  // namespace flashkit
