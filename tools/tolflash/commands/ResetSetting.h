// --reset: how the target is reset after a program load, or by the reset command.
#pragma once

#include <optional>
#include <string>

#include "Settings.h"
#include "flashkit/Target.h"

namespace tolflash {

using flashkit::Target;

// --reset, else `fallback` ("run", "halt" or "none"); nullopt for none. Throws a usage error for another
// word.
std::optional<Target::ResetMode> ReadResetMode(const SettingValues& settings, const std::string& fallback);

}  // namespace tolflash
