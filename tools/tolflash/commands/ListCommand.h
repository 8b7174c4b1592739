// tolflash list: needs no target. The shipped chips are simulated one by one, in memory, and no state file is
// touched.
#pragma once

#include "CommandLine.h"
#include "CommandResults.h"
#include "Console.h"
#include "Settings.h"

namespace tolflash {

void List(const Invocation& invocation, const SettingLayers& layers, Console& console, ListResult& result);

}  // namespace tolflash
