// A production run: one command (program, verify, erase, blank-check) on every board of a targets file at
// once (--targets), or on one board with a production log or a drawn serial number (--log, --serial). The
// run supervises one tolflash process per board (BoardProcess), each given the board's options, and
// gathers their JSON results: refused input stops the run before any board is touched (a program or erase
// is first run on every board as a dry run, which changes nothing), then the serial numbers are drawn from
// the counter file, the boards are worked on together, each board's outcome its own, and each one's line
// is appended to the log before the board is reported.
#pragma once

#include <ostream>

#include "CommandLine.h"
#include "Settings.h"

namespace tolflash {

// Whether the invocation is a production run's supervisor (not one board's process, --board).
bool IsProductionRun(const Invocation& invocation, const SettingValues& settings);
// In one board's process: the board's table of the targets file over the options file's settings, each
// value named by its place in the targets file.
void AddBoardLayer(SettingLayers& layers);
// The whole run; returns its exit code: 0 when every board succeeded, else the most severe of theirs.
int RunProduction(const Invocation& invocation, const SettingLayers& layers, int argc,
                  const char* const* argv, std::ostream& out, std::ostream& err, bool outputIsTerminal);

}  // namespace tolflash
