#include "BlankCheckCommand.h"

#include "DryRunReporting.h"
#include "OperationSettings.h"
#include "Preparation.h"
#include "TargetWork.h"
#include "flashkit/DryRun.h"

namespace tolflash {

void BlankCheck(const Invocation& invocation, const SettingLayers& layers, Console& console,
                BlankCheckResult& result) {
    const SettingValues values = layers.Merged();
    const OperationSettings settings = ReadOperationSettings(values);
    Session session(values, console);
    const Preparation preparation = Describe(session, invocation.sCommand, layers);
    if (settings.bDryRun) {
        result.dryRun =
            ReportedDryRun(PlanBlankCheck(preparation.properties, preparation.description), console);
        return;
    }
    FlashDriver& driver = Connect(session, preparation);
    const Measurement measurement(session.Host());
    OnTarget(session, FlashChange::kNone, [&] { driver.Perform("BlankCheck"); });
    result.done = measurement.Figures();
}

}  // namespace tolflash
