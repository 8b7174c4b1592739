#include "UnchangedSectors.h"

#include <algorithm>

#include "BlockView.h"
#include "config/AddressArea.h"
#include "tolvaric/PropertyValues.h"

namespace tolflash {
namespace {

constexpr uint8_t kErased = 0xFF;

std::vector<LoadUnit> Units(const DeviceDescription& device) {
    std::vector<LoadUnit> units;
    for (const FlashSector& sector : device.vSectors) {
        const bool otp = sector.sNumber == "-1";
        if ((otp || sector.sType == "Flash") && sector.uiLength != 0) {
            units.push_back({sector.uiStartAddress, sector.uiLength, otp});
        }
    }
    std::sort(units.begin(), units.end(),
              [](const LoadUnit& a, const LoadUnit& b) { return a.uiStart < b.uiStart; });
    return units;
}

bool Overlaps(const ImageBlock& run, const LoadUnit& unit) {
    return run.uiAddress < unit.End() && unit.uiStart < run.End();
}

// The part of `run` inside [start, end), as a view into it; empty when they do not meet.
BlockView Clipped(const ImageBlock& run, uint64_t start, uint64_t end) {
    const uint64_t first = std::max<uint64_t>(run.uiAddress, start);
    const uint64_t last = std::min(run.End(), end);
    if (first >= last) {
        return {static_cast<uint32_t>(first), {}};
    }
    return {static_cast<uint32_t>(first), {run.vBytes.data() + (first - run.uiAddress), last - first}};
}

// The comparing properties for as long as it lives; the load's properties again after, on every path.
class PropertiesDuring {
  public:
    PropertiesDuring(const PropertySetter& setProperties, const PropertyMap& during, const PropertyMap& after)
        : m_setProperties(setProperties), m_after(after) {
        m_setProperties(during);
    }
    ~PropertiesDuring() {
        try {
            m_setProperties(m_after);
        } catch (...) {
            // Setting a host property does not fail; should it, the run ends with the comparison's outcome.
        }
    }
    PropertiesDuring(const PropertiesDuring&) = delete;
    PropertiesDuring& operator=(const PropertiesDuring&) = delete;

  private:
    const PropertySetter& m_setProperties;
    const PropertyMap& m_after;
};

}  // namespace

std::vector<LoadUnit> TouchedUnits(const LoadPlan& plan, const DeviceDescription& device) {
    std::vector<LoadUnit> touched;
    for (const LoadUnit& unit : Units(device)) {
        if (std::any_of(plan.WrittenRuns().begin(), plan.WrittenRuns().end(),
                        [&](const ImageBlock& run) { return Overlaps(run, unit); })) {
            touched.push_back(unit);
        }
    }
    return touched;
}

std::vector<ImageBlock> ContentAfterLoad(const LoadUnit& unit, const LoadPlan& plan) {
    std::vector<ImageBlock> content;
    if (!unit.bOtp) {
        content.push_back({unit.uiStart, std::vector<uint8_t>(unit.uiLength, kErased)});
    }
    for (const ImageBlock& run : plan.WrittenRuns()) {
        const BlockView piece = Clipped(run, unit.uiStart, unit.End());
        if (piece.bytes.empty()) {
            continue;
        }
        if (unit.bOtp) {
            content.push_back({piece.uiAddress, {piece.bytes.begin(), piece.bytes.end()}});
        } else {
            std::copy(piece.bytes.begin(), piece.bytes.end(),
                      content.front().vBytes.begin() + (piece.uiAddress - unit.uiStart));
        }
    }
    return content;
}

std::vector<BlockView> RunsOutside(const LoadPlan& plan, const std::vector<LoadUnit>& unchanged) {
    std::vector<BlockView> left;
    for (const ImageBlock& run : plan.WrittenRuns()) {
        uint64_t start = run.uiAddress;
        for (const LoadUnit& unit : unchanged) {
            if (unit.End() <= start || unit.uiStart >= run.End()) {
                continue;
            }
            const BlockView before = Clipped(run, start, unit.uiStart);
            if (!before.bytes.empty()) {
                left.push_back(before);
            }
            start = std::max<uint64_t>(start, unit.End());
        }
        const BlockView rest = Clipped(run, start, run.End());
        if (!rest.bytes.empty()) {
            left.push_back(rest);
        }
    }
    return left;
}

SkipOutcome SkipUnchanged(const PropertySetter& setProperties, FlashDriver& driver,
                          const PropertyMap& properties, const LoadPlan& plan,
                          const DeviceDescription& device, uint32_t blockSize) {
    PropertyMap comparing = properties;
    comparing["FlashProgramVerifyOnly"] = "1";
    comparing["FlashVerifySetting"] = tolvaric::kFastVerification;
    const PropertiesDuring during(setProperties, comparing, properties);
    const std::vector<LoadUnit> touched = TouchedUnits(plan, device);
    std::vector<std::vector<ImageBlock>> contents;
    for (const LoadUnit& unit : touched) {
        contents.push_back(CutPieces(ViewsOf(ContentAfterLoad(unit, plan)), blockSize));
    }
    const std::vector<bool> holds = driver.HoldsEach(contents);
    std::vector<LoadUnit> unchanged;
    for (size_t i = 0; i < touched.size(); ++i) {
        if (holds[i]) {
            unchanged.push_back(touched[i]);
        }
    }
    std::vector<ImageBlock> left = CutPieces(RunsOutside(plan, unchanged), blockSize);
    return {std::move(left), std::move(unchanged)};
}

}  // namespace tolflash
