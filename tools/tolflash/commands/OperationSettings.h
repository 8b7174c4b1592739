// What erase, blank-check, profile and info take from the settings beside the host properties, read once. A
// setting a command does not offer is read all the same and left alone by it (the options file may hold it
// for another command).
#pragma once

#include <optional>
#include <string>

#include "Settings.h"

namespace tolflash {

struct OperationSettings {
    bool bDryRun = false;
    std::optional<std::string> layoutSvg;  // --layout-svg FILE
    std::optional<std::string> plot;       // --plot FILE
};

OperationSettings ReadOperationSettings(const SettingValues& settings);

// The value of the setting `name`; nullopt when it is not given.
std::optional<std::string> OptionalValue(const SettingValues& settings, const std::string& name);

}  // namespace tolflash
