#include "flashkit/UnchangedSectors.h"

#include <algorithm>

#include "config/AddressArea.h"
#include "image/BlockView.h"
#include "tolvaric/PropertyNames.h"
#include "tolvaric/PropertyValues.h"

namespace flashkit {
namespace {

std::vector<LoadUnit> Units(const DeviceDescription& device) {
    std::vector<LoadUnit> units;
    for (const FlashSector& sector : device.vSectors) {
        const bool otp = sector.sNumber == "-1";
        if ((otp || sector.sType == "Flash") && sector.uiLength != 0) {
            units.push_back({sector.uiStartAddress, sector.uiLength, otp, sector.uiCorrectionStartAddress,
                             sector.uiCorrectionLength});
        }
    }
    std::sort(units.begin(), units.end(),
              [](const LoadUnit& a, const LoadUnit& b) { return a.uiStart < b.uiStart; });
    return units;
}

// A unit's data area and its correction area (empty where it has none), as [start, end).
struct Area {
    uint64_t ullStart;
    uint64_t ullEnd;
};

std::vector<Area> AreasOf(const LoadUnit& unit) {
    std::vector<Area> areas = {{unit.uiStart, unit.End()}};
    if (unit.uiCorrectionLength != 0) {
        areas.push_back({unit.uiCorrectionStart, unit.CorrectionEnd()});
    }
    return areas;
}

bool Overlaps(const image::ImageBlock& run, const LoadUnit& unit) {
    const std::vector<Area> areas = AreasOf(unit);
    return std::any_of(areas.begin(), areas.end(), [&](const Area& area) {
        return run.uiAddress < area.ullEnd && area.ullStart < run.End();
    });
}

// The part of `run` inside [start, end), as a view into it; empty when they do not meet.
image::BlockView Clipped(const image::ImageBlock& run, uint64_t start, uint64_t end) {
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
                        [&](const image::ImageBlock& run) { return Overlaps(run, unit); })) {
            touched.push_back(unit);
        }
    }
    return touched;
}

std::vector<image::ImageBlock> ContentAfterLoad(const LoadUnit& unit, const LoadPlan& plan) {
    std::vector<image::ImageBlock> content;
    for (const Area& area : AreasOf(unit)) {
        const size_t first = content.size();
        if (!unit.bOtp) {
            content.push_back({static_cast<uint32_t>(area.ullStart),
                               std::vector<uint8_t>(area.ullEnd - area.ullStart, kErasedValue)});
        }
        for (const image::ImageBlock& run : plan.WrittenRuns()) {
            const image::BlockView piece = Clipped(run, area.ullStart, area.ullEnd);
            if (piece.bytes.empty()) {
                continue;
            }
            if (unit.bOtp) {
                content.push_back({piece.uiAddress, {piece.bytes.begin(), piece.bytes.end()}});
            } else {
                std::copy(piece.bytes.begin(), piece.bytes.end(),
                          content[first].vBytes.begin() + (piece.uiAddress - area.ullStart));
            }
        }
    }
    std::stable_sort(
        content.begin(), content.end(),
        [](const image::ImageBlock& a, const image::ImageBlock& b) { return a.uiAddress < b.uiAddress; });
    return content;
}

std::vector<image::BlockView> RunsOutside(const LoadPlan& plan, const std::vector<LoadUnit>& unchanged) {
    std::vector<Area> leftOut;
    for (const LoadUnit& unit : unchanged) {
        const std::vector<Area> areas = AreasOf(unit);
        leftOut.insert(leftOut.end(), areas.begin(), areas.end());
    }
    std::sort(leftOut.begin(), leftOut.end(),
              [](const Area& a, const Area& b) { return a.ullStart < b.ullStart; });
    std::vector<image::BlockView> left;
    for (const image::ImageBlock& run : plan.WrittenRuns()) {
        uint64_t start = run.uiAddress;
        for (const Area& area : leftOut) {
            if (area.ullEnd <= start || area.ullStart >= run.End()) {
                continue;
            }
            const image::BlockView before = Clipped(run, start, area.ullStart);
            if (!before.bytes.empty()) {
                left.push_back(before);
            }
            start = std::max(start, area.ullEnd);
        }
        const image::BlockView rest = Clipped(run, start, run.End());
        if (!rest.bytes.empty()) {
            left.push_back(rest);
        }
    }
    return left;
}

SkipOutcome SkipUnchanged(const PropertySetter& setProperties, FlashDriver& driver,
                          const PropertyMap& properties, const LoadPlan& plan,
                          const DeviceDescription& device, uint32_t blockSize) {
    if (properties.at(tolvaric::kFlashAutoECCSetting) == "1") {
        return {image::CutPieces(image::ViewsOf(plan.WrittenRuns()), blockSize), {}};
    }
    PropertyMap comparing = properties;
    comparing[tolvaric::kFlashProgramVerifyOnly] = "1";
    comparing[tolvaric::kFlashVerifySetting] = tolvaric::kFastVerification;
    const PropertiesDuring during(setProperties, comparing, properties);
    const std::vector<LoadUnit> touched = TouchedUnits(plan, device);
    std::vector<std::vector<image::ImageBlock>> contents;
    for (const LoadUnit& unit : touched) {
        contents.push_back(image::CutPieces(image::ViewsOf(ContentAfterLoad(unit, plan)), blockSize));
    }
    const std::vector<bool> holds = driver.HoldsEach(contents);
    std::vector<LoadUnit> unchanged;
    for (size_t i = 0; i < touched.size(); ++i) {
        if (holds[i]) {
            unchanged.push_back(touched[i]);
        }
    }
    std::vector<image::ImageBlock> left = image::CutPieces(RunsOutside(plan, unchanged), blockSize);
    return {std::move(left), std::move(unchanged)};
}

}  // namespace flashkit
