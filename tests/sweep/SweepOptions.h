// The flash options every sweep runs with, set on the host as a user sets them: verbose messages and
// diagnostics on (so that their host calls are swept too), two selected sectors, the profiling clock.
#pragma once

#include <string>

#include "hostkit/DebuggerHost.h"
#include "sim/ChipDescription.h"
#include "tolvaric/PropertyValues.h"

namespace sweep {

// The chip every sweep works on (big-endian data, as the plug-in's byte order matters most there).
constexpr const char* kSweptChip = "tv5701-r4be";
constexpr const char* kUserTimeout = "20";

// Bank 0 sectors 1 and 2 are selected; every other sector of `chip` is offered unselected. The profiling
// report goes to `reportPath`.
void SetSweepOptions(hostkit::DebuggerHost& host, const sim::ChipDescription& chip,
                     const std::string& reportPath);

}  // namespace sweep
