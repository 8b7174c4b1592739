// tolflash program IMAGE and tolflash verify IMAGE: the image read and the board's data put in, the load
// planned and checked against the device before anything is written, then the load (or its dry run), and
// after a program load the reset asked for.
#pragma once

#include "CommandLine.h"
#include "Console.h"
#include "LoadResult.h"
#include "Settings.h"

namespace tolflash {

void ProgramOrVerify(const Invocation& invocation, const SettingLayers& layers, Console& console,
                     LoadResult& result);

}  // namespace tolflash
