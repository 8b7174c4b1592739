/*
 * Runs the work and then the same closing steps whether it returned or threw.
 */
#include "TargetWork.h"

#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::ToolError;

void OnTarget(Session& session, FlashChange change, const std::function<void()>& work) {
    const auto after = [&] {
        session.ShowTargetOutput();
        if (change == FlashChange::kKept) {
            session.GetTarget().KeepFlashContents();
        }
    };
    try {
        work();
    } catch (const ToolError& error) {
        // Comes before the hint is asked for, so the target's output is shown even when the error
        // is replaced below.
        after();
        const std::string hint = session.GetTarget().FailureHint();
        if (hint.empty()) {
            throw;
        }
        // The exit code stays that of the first error.
        throw ToolError(error.Code(), error.what() + ("; " + hint));
    } catch (...) {
        after();
        throw;
    }
    after();
}

}  // namespace tolflash
