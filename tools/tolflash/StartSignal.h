// The start of one board of a production run (--wait-for-go): once its input is checked and its target
// identified, the board's process tells its supervisor it is ready (a byte on descriptor 3) and waits for the
// word to go on (a byte on standard input) before it changes the target, so that a refusal of any board
// leaves every board untouched, without a second connection to each.
#pragma once

#include "Settings.h"
#include "toolkit/BoardProcess.h"

namespace tolflash {

// With --wait-for-go: says ready and waits, up to kStartWaitSeconds; returns on the word to go, throws a
// ToolError (interrupted) when the run calls the board off or the word does not come.
void AwaitStart(const SettingValues& settings);

constexpr int kStartWaitSeconds = 300;
using toolkit::kGoByte;
using toolkit::kReadyByte;
using toolkit::kReadyDescriptor;

}  // namespace tolflash
