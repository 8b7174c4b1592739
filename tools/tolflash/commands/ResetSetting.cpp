/*
 * Turns the reset word into a mode, checking a fallback as strictly as a word from the settings.
 */
#include "ResetSetting.h"

#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::UsageError;

std::optional<Target::ResetMode> ReadResetMode(const SettingValues& settings, const std::string& fallback) {
    const std::string mode = settings.ValueOr("reset", fallback);
    if (mode == "none") {
        return std::nullopt;
    }
    if (mode != "run" && mode != "halt") {
        throw UsageError(settings.Label("reset") + ": expected run, halt or none, not '" + mode + "'");
    }
    // Other words have been refused above, so what is not run is halt.
    return mode == "run" ? Target::ResetMode::kRun : Target::ResetMode::kHalt;
}

}  // namespace tolflash
