// tolflash read ADDR LEN FILE: target memory into a file. A file appears only once every byte was read, so a
// failed or interrupted read leaves no partial file; a FIFO, a device or standard output ("-") gets the bytes
// as they come, and on standard output nothing else.
#pragma once

#include "CommandLine.h"
#include "CommandResults.h"
#include "Console.h"
#include "Settings.h"

namespace tolflash {

void Read(const Invocation& invocation, const SettingLayers& layers, Console& console, ReadResult& result);

}  // namespace tolflash
