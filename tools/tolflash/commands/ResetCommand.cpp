/*
 * Resets the target as its own command, reading the mode with the reader that the program load's
 * setting shares.
 */
#include "ResetCommand.h"

#include "ResetSetting.h"
#include "Session.h"
#include "TargetWork.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::UsageError;

void ResetTarget(const Invocation&, const SettingLayers& layers, Console& console, ResetResult& result) {
    const SettingValues values = layers.Merged();
    const std::optional<Target::ResetMode> mode = ReadResetMode(values, "halt");
    if (!mode) {
        // The shared reader accepts none, so it is refused here, before a session is opened.
        throw UsageError("reset: --reset none would do nothing; choose halt or run");
    }
    Session session(values, console);
    // No flash change is announced, so OnTarget does not keep the flash contents.
    OnTarget(session, FlashChange::kNone, [&] { session.GetTarget().Reset(*mode); });
    result.done = ResetDone{*mode, session.GetTarget().CoreRunsOnItsOwn()};
}

}  // namespace tolflash
