/*
 * Counts or performs an erase from the same PlanErase result: a dry run reports the plan and
 * returns before Connect, while a real run uses it for the progress steps. A real run goes through
 * CheckFlashChanges, Connect and AwaitStart, in that order, before the driver erases.
 */
#include "EraseCommand.h"

#include "DryRunReporting.h"
#include "LayoutPicture.h"
#include "OperationSettings.h"
#include "Preparation.h"
#include "RunFates.h"
#include "SectorSelection.h"
#include "StartSignal.h"
#include "TargetWork.h"
#include "flashkit/DryRun.h"

namespace tolflash {

using flashkit::BankWork;

namespace {

// Banks with 3 and 5 sectors to erase give 8; no banks give 0.
uint64_t ErasedSectorCount(const std::vector<BankWork>& banks) {
    uint64_t count = 0;
    for (const BankWork& work : banks) {
        count += work.vErasedSectors.size();
    }
    return count;
}

}  // namespace

void Erase(const Invocation& invocation, const SettingLayers& layers, Console& console, EraseResult& result) {
    const SettingValues values = layers.Merged();
    const OperationSettings settings = ReadOperationSettings(values);
    Session session(values, console);
    const Preparation preparation = Describe(session, invocation.sCommand, layers);
    CheckSectorsSelected(invocation.sCommand, preparation);
    if (settings.bDryRun) {
        result.dryRun = ReportedDryRun(PlanErase(preparation.properties, preparation.description), console);
        return;
    }
    session.GetTarget().CheckFlashChanges();
    FlashDriver& driver = Connect(session, preparation);
    AwaitStart(values);
    // Made after Connect and AwaitStart, so neither connecting nor waiting for the start counts in
    // the figures. It refers to the session's host and must not outlive the session.
    const Measurement measurement(session.Host());
    // The plug-in counts its percent over every sector of the device; shown over the erased ones.
    console.ExpectSteps(ErasedSectorCount(PlanErase(preparation.properties, preparation.description)));
    OnTarget(session, FlashChange::kKept, [&] { driver.Perform("Erase"); });
    WriteLayout(settings.layoutSvg, session, preparation.description,
                FatesOfErase(preparation.properties, preparation.description), invocation.sCommand);
    result.done = measurement.Figures();
}

}  // namespace tolflash
