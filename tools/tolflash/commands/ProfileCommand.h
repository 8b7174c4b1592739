// tolflash profile and tolflash compare: the selected sectors' flash cells measured (compare: twice in one
// session, the second run compared with the first), the report drawn with --plot, also after a comparison
// that failed.
#pragma once

#include "CommandLine.h"
#include "CommandResults.h"
#include "Console.h"
#include "Settings.h"

namespace tolflash {

void Profile(const Invocation& invocation, const SettingLayers& layers, Console& console,
             ProfileResult& result);

}  // namespace tolflash
