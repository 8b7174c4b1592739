#include "flashkit/LoadPlan.h"

#include <algorithm>
#include <set>

#include "flashkit/RangeList.h"
#include "image/BlockView.h"
#include "tolvaric/PropertyNames.h"

namespace flashkit {
namespace {

// The addresses where a byte's fate can change: the first address of every range and area and the address
// after its last.
std::set<uint64_t> FateBoundaries(const std::vector<AddressRange>& ranges, const DeviceDescription& device) {
    std::set<uint64_t> boundaries;
    const auto add = [&](uint32_t first, uint32_t last) {
        boundaries.insert(first);
        boundaries.insert(uint64_t{last} + 1);
    };
    for (const AddressRange& range : ranges) {
        add(range.uiLow, range.uiHigh);
    }
    for (const NamedFlashRange& area : device.vRanges) {
        add(area.range.uiStartAddress, area.range.uiEndAddress);
        add(area.range.uiCorrectionStartAddress, area.range.uiCorrectionEndAddress);
    }
    return boundaries;
}

}  // namespace

LoadPlan::LoadPlan(const std::vector<image::ImageBlock>& blocks, const PropertyMap& properties,
                   const DeviceDescription& device)
    : m_device(device) {
    m_bRangeMode = properties.at(tolvaric::kFlashRangeToggle) == "1";
    if (m_bRangeMode) {
        m_vRanges = ReadRangeList(properties.at(tolvaric::kFlashRangeAddr), tolvaric::kFlashRangeAddr);
    }
    m_bSkipOtp = properties.at(tolvaric::kFlashProgramVerifyOnly) != "1" &&
                 properties.at(tolvaric::kFlashEnableOTP) != "1";
    const std::set<uint64_t> boundaries = FateBoundaries(m_vRanges, device);
    std::vector<image::BlockView> written;  // joined into the runs at the end, so that each run is sized once
    for (const image::ImageBlock& block : blocks) {
        m_ullImageBytes += block.vBytes.size();
        // Within a block, the bytes between two boundaries share one fate.
        for (uint64_t start = block.uiAddress; start < block.End();) {
            const auto next = boundaries.upper_bound(start);
            const uint64_t end = next == boundaries.end() ? block.End() : std::min(*next, block.End());
            const uint64_t count = end - start;
            switch (FateOf(static_cast<uint32_t>(start))) {
                case Fate::kWritten:
                    written.push_back({static_cast<uint32_t>(start),
                                       {block.vBytes.data() + (start - block.uiAddress), count}});
                    m_ullWritten += count;
                    break;
                case Fate::kOutsideRanges:
                    m_ullOutsideRanges += count;
                    break;
                case Fate::kOtpSkipped:
                    m_ullOtpSkipped += count;
                    break;
            }
            start = end;
        }
    }
    m_vWrittenRuns = image::JoinBlocks(written);
}

LoadPlan::Fate LoadPlan::FateOf(uint32_t address) const {
    if (m_bRangeMode && !RangesHold(m_vRanges, address)) {
        return Fate::kOutsideRanges;
    }
    return m_bSkipOtp && m_device.InOtpArea(address) ? Fate::kOtpSkipped : Fate::kWritten;
}

bool LoadPlan::Writes(uint32_t address) const {
    return FateOf(address) == Fate::kWritten;
}

}  // namespace flashkit
