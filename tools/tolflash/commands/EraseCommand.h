// tolflash erase: the selected sectors (default: all), or those the ranges select, erased (or, as a dry run,
// listed).
#pragma once

#include "CommandLine.h"
#include "CommandResults.h"
#include "Console.h"
#include "Settings.h"

namespace tolflash {

void Erase(const Invocation& invocation, const SettingLayers& layers, Console& console, EraseResult& result);

}  // namespace tolflash
