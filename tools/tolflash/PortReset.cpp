#include "PortReset.h"

#include <string>

#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::ExitCode;

using toolkit::ToolError;

void ResetThroughPort(hostkit::DebuggerHost& host, hostkit::TargetPort& port, Target::ResetMode mode) {
    try {
        host.ReleaseTarget();
        port.Reset(mode);
    } catch (const hostkit::PortError& error) {
        throw ToolError(ExitCode::kTargetError, std::string("reset: ") + error.what());
    }
}

}  // namespace tolflash
