// A production run: one command (program, verify, erase, blank-check) on every board of a targets file at
// once (--targets), or on one board with a production log or a drawn serial number (--log, --serial). The
// run supervises one tolflash process per board (BoardProcess), each given the board's options, and
// gathers their JSON results. Input the run itself can check (the targets file, the serial format, the
// counter file, the log) is refused before any board's process starts; then the serial numbers are drawn
// from the counter file, and a program or erase starts its boards together: each checks its own input and
// identifies its target, and only when all are ready do they change anything (StartSignal.h), so that one
// board's refusal leaves every board untouched. Each board's outcome is its own, and each one's line is
// appended to the log before the board is reported.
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
