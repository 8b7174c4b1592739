// A board behind a GDB server as tolflash's target: the project's DebuggerHost over a GdbRemotePort. The
// board keeps its own flash; the server's console output is shown to the user.
#pragma once

#include <memory>
#include <string>

#include "flashkit/Target.h"

namespace tolflash {

struct GdbTargetRequest {
    std::string sAddress;             // HOST:PORT of the GDB server
    std::string sServer = "generic";  // the kind of server: openocd, jlink, pyocd, bmp, qemu, generic
    std::string sBreakpoints;         // sw, hw; empty: hw where the server offers them, else sw
    std::string sTimeout = "5";       // seconds to wait for an answer of the server
    std::string sCore;                // r4be, r4le, m3; empty: told by the server
    std::string sInstallDirectory;    // reported from GetInstallDirectory; ends in a separator
};

// Connects to the server; throws a usage error for a setting that is wrong and a target error when the server
// cannot be reached or does not describe an ARM core.
std::unique_ptr<flashkit::Target> OpenGdbTarget(const GdbTargetRequest& request);

}  // namespace tolflash
