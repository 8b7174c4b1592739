#include "ProgramLoad.h"

#include <optional>

#include "KeptBytes.h"
#include "tolvaric/AlgorithmFiles.h"

namespace tolflash {

LoadOutcome RunLoad(ObservingHost& host, const PropertySetter& setProperties, FlashDriver& driver,
                    const PropertyMap& properties, const DeviceDescription& device,
                    const std::vector<ImageBlock>& blocks, const LoadPlan& plan, const LoadRequest& request) {
    const HostStatistics& statistics = host.Statistics();
    const auto verifyRuns = [&] {
        return statistics.RunsOf(tolvaric::kVerifyAlgorithm) +
               statistics.RunsOf(tolvaric::kFastVerifyAlgorithm);
    };
    LoadOutcome outcome;
    const std::vector<ImageBlock> kept = !request.bKeepUnwritten ? std::vector<ImageBlock>()
                                         : request.pJournal ? request.pJournal->KeptBytes(host, plan, device)
                                                            : ReadUnwrittenBytes(host, plan, device);
    std::vector<ImageBlock> withKept = kept.empty()
                                           ? std::vector<ImageBlock>()
                                           : WithKeptBytes(plan.WrittenRuns(), kept, request.uiBlockSize);
    const std::vector<ImageBlock>& given = kept.empty() ? blocks : withKept;
    std::vector<ImageBlock> load;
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
    if (left.WrittenBytes() != 0) {
        driver.Load(load, left, request.bVerifyOnly);
    }
    if (request.pJournal != nullptr) {
        request.pJournal->Forget();
    }
    outcome.ullWritten = left.WrittenBytes();
    outcome.ullKept = KeptBytesIn(kept, left.WrittenRuns());
    outcome.vLoaded = std::move(load);
    outcome.vKept = kept;
    // The comparison verified what it left out; what was loaded is verified by the load's own runs.
    outcome.bVerified =
        verifyRuns() > comparisonRuns || (outcome.ullWritten == 0 && outcome.ullUnchanged > 0);
    return outcome;
}

}  // namespace tolflash
