// tolflash blank-check: every bank, or the sectors or ranges given, checked for erased flash (or, as a dry
// run, listed).
#pragma once

#include "CommandLine.h"
#include "CommandResults.h"
#include "Console.h"
#include "Settings.h"

namespace tolflash {

void BlankCheck(const Invocation& invocation, const SettingLayers& layers, Console& console,
                BlankCheckResult& result);

}  // namespace tolflash
