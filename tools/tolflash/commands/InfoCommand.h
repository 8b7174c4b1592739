// tolflash info: the identified device with its memory areas, banks, sectors and OTP areas; --layout-svg
// draws its flash map.
#pragma once

#include "CommandLine.h"
#include "CommandResults.h"
#include "Console.h"
#include "Settings.h"

namespace tolflash {

void Info(const Invocation& invocation, const SettingLayers& layers, Console& console, InfoResult& result);

}  // namespace tolflash
