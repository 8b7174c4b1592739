// tolflash gdb-proxy: GDB's own load programs the board's flash through the plug-in, for GDB and every IDE
// that speaks GDB. The proxy stands between GDB and the board's GDB server (--gdb, with --gdb-server and
// --core as for the other commands) and serves one GDB at a time (GdbProxy), each over a connection of its
// own to the server: on --listen HOST:PORT (default 127.0.0.1:3334, this machine only), or with --stdio on
// standard input and output, where nothing else is written (messages go to standard error), so that
// "target remote | tolflash gdb-proxy --stdio --gdb HOST:PORT" works.
#pragma once

#include "CommandLine.h"
#include "Commands.h"
#include "Console.h"
#include "Settings.h"

namespace tolflash {

// Runs until the GDB of --stdio is gone, or, listening, until the user interrupts. Throws a usage error for
// settings that do not fit, an input error for a tree or plug-in that cannot be used or an address that
// cannot be listened on, a target error when the server cannot be reached for the GDB of --stdio.
void RunGdbProxy(const Invocation& invocation, const SettingLayers& layers, Console& console,
                 CommandResult& result);

}  // namespace tolflash
