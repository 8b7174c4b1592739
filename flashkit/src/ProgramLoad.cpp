#include "flashkit/ProgramLoad.h"

#include <algorithm>
#include <optional>

#include "flashkit/AlgorithmKind.h"
#include "flashkit/CloseBlocks.h"
#include "flashkit/CorrectionUnits.h"
#include "flashkit/DryRun.h"
#include "flashkit/KeptBytes.h"
#include "flashkit/TargetReading.h"

namespace flashkit {
namespace {

// `load` as the plug-in is handed it: close blocks joined where the load joins them; with automatic ECC,
// whole correction units, filled with the erased value in the sectors the load erases and with what the
// flash holds elsewhere.
std::vector<image::ImageBlock> Handed(std::vector<image::ImageBlock> load, const LoadPlan& plan,
                                      IFlashHost& host, const PropertyMap& properties,
                                      const DeviceDescription& device, const LoadRequest& request) {
    const uint32_t gap = JoinGap(request.uiJoinGap, properties, request.bKeepUnwritten);
    if (gap == 0 && !HandsWholeUnits(properties)) {
        return load;  // without the sector analysis, which only joining and filling need
    }
    const std::vector<FlashSector> erased = LoadErasedSectors(plan, properties, device);
    const UnitFill fill = [&](uint32_t address, uint8_t* bytes, uint32_t count) {
        if (SectorsHold(erased, address)) {
            std::fill(bytes, bytes + count, kErasedValue);
        } else {
            ReadTargetBytes(host, address, bytes, count);
        }
    };
    return HandedBlocks(std::move(load), erased, properties, gap, fill, request.uiBlockSize);
}

}  // namespace

LoadOutcome RunLoad(ObservingHost& host, const PropertySetter& setProperties, FlashDriver& driver,
                    const PropertyMap& properties, const DeviceDescription& device,
                    const std::vector<image::ImageBlock>& blocks, const LoadPlan& plan,
                    const LoadRequest& request) {
    const HostStatistics& statistics = host.Statistics();
    const auto verifyRuns = [&] {
        return statistics.RunsOf(AlgorithmKind::kVerify) + statistics.RunsOf(AlgorithmKind::kFastVerify);
    };
    LoadOutcome outcome;
    const std::vector<image::ImageBlock> kept = !request.bKeepUnwritten ? std::vector<image::ImageBlock>()
                                                : request.pJournal
                                                    ? request.pJournal->KeptBytes(host, plan, device)
                                                    : ReadUnwrittenBytes(host, plan, device);
    std::vector<image::ImageBlock> withKept =
        kept.empty() ? std::vector<image::ImageBlock>()
                     : WithKeptBytes(plan.WrittenRuns(), kept, request.uiBlockSize);
    const std::vector<image::ImageBlock>& given = kept.empty() ? blocks : withKept;
    std::vector<image::ImageBlock> load;
    uint64_t comparisonRuns = 0;
    if (!request.bSkipUnchanged) {
        load = kept.empty() ? blocks : std::move(withKept);
    } else {
        // Without kept bytes the load is the image's pieces, which `plan` describes already.
        const std::optional<LoadPlan> keptPlan =
            kept.empty() ? std::nullopt : std::make_optional<LoadPlan>(given, properties, device);
        SkipOutcome skip = SkipUnchanged(setProperties, driver, properties, keptPlan ? *keptPlan : plan,
                                         device, request.uiBlockSize);
        load = std::move(skip.vBlocks);
        outcome.ullUnchanged = skip.vUnchanged.size();
        outcome.vUnchanged = std::move(skip.vUnchanged);
        comparisonRuns = verifyRuns();
    }
    const LoadPlan left(load, properties, device);
    load = Handed(std::move(load), left, host, properties, device, request);
    if (left.WrittenBytes() != 0) {
        driver.Load(load, left, request.bVerifyOnly);
    }
    if (request.pJournal != nullptr) {
        request.pJournal->Forget();
    }
    // Kept erased bytes, programmed with the erased value, change nothing and are not counted.
    const KeptCount keptIn = KeptBytesIn(kept, left.WrittenRuns());
    outcome.ullWritten = left.WrittenBytes() - keptIn.ullErased;
    outcome.ullKept = keptIn.ullData;
    outcome.vLoaded = std::move(load);
    outcome.vKept = kept;
    // The comparison verified what it left out; what was loaded is verified by the load's own runs.
    outcome.bVerified =
        verifyRuns() > comparisonRuns || (outcome.ullWritten == 0 && outcome.ullUnchanged > 0);
    return outcome;
}

}  // namespace flashkit
