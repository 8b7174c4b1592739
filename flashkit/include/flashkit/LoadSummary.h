// The summary line of a program load, the same wherever the load comes from (a program command, GDB's load):
// every figure is what the target did.
#pragma once

#include <cstdint>
#include <string>

#include "flashkit/ProgramLoad.h"

namespace flashkit {

double KilobytesPerSecond(uint64_t bytes, double seconds);

// "erased 1 sector, programmed 2 bytes (and 80 bytes kept) in 0.01 s (8.2 KB/s), 3 sectors unchanged,
// verified"; the kept bytes are named when `keeping` (--keep-unwritten), also when there were none.
std::string ProgramSummary(const LoadOutcome& outcome, uint64_t erasedSectors, double seconds, bool keeping);

}  // namespace flashkit
