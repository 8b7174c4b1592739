// tolflash reset: the target reset and left halted (--reset halt, the default) or running.
#pragma once

#include "CommandLine.h"
#include "CommandResults.h"
#include "Console.h"
#include "Settings.h"

namespace tolflash {

void ResetTarget(const Invocation& invocation, const SettingLayers& layers, Console& console,
                 ResetResult& result);

}  // namespace tolflash
