// A reset of tolflash's target through its port: the host sends what it holds and takes its breakpoints out,
// then the port resets the target to the mode asked for.
#pragma once

#include "Target.h"
#include "hostkit/DebuggerHost.h"
#include "hostkit/TargetPort.h"

namespace tolflash {

// Throws a target error ("reset: ..." and what the port said).
void ResetThroughPort(hostkit::DebuggerHost& host, hostkit::TargetPort& port, Target::ResetMode mode);

}  // namespace tolflash
