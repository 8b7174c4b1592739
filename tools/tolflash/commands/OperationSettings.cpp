/*
 * Reads the options shared by several commands without judging whether the command at hand uses
 * them.
 */
#include "OperationSettings.h"

namespace tolflash {

OperationSettings ReadOperationSettings(const SettingValues& settings) {
    OperationSettings read;
    read.bDryRun = settings.IsOn("dry-run");
    read.layoutSvg = OptionalValue(settings, "layout-svg");
    read.plot = OptionalValue(settings, "plot");
    return read;
}

std::optional<std::string> OptionalValue(const SettingValues& settings, const std::string& name) {
    // Has is asked first, so a given value is returned whatever its text, and nullopt means only
    // "not given".
    if (!settings.Has(name)) {
        return std::nullopt;
    }
    return settings.ValueOr(name, "");
}

}  // namespace tolflash
