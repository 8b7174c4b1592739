// The board behind the GDB server that a proxy relays GDB's session to, opened on that session between two
// of GDB's requests: the project's DebuggerHost over a GdbRemotePort that uses the proxy's connection and
// leaves the session attached when it goes.
#pragma once

#include <memory>
#include <string>

#include "GdbTarget.h"
#include "flashkit/Target.h"
#include "remote/GdbRemoteClient.h"

namespace tolflash {

// `request` names the server and the core, as --gdb and --core gave them. Throws a usage error when the data
// byte order cannot be told without --core, hostkit::PortError when the server fails.
std::unique_ptr<flashkit::Target> OpenRelayedGdbTarget(remote::GdbRemoteClient& client,
                                                       const GdbTargetRequest& request,
                                                       const std::string& installDirectory);

}  // namespace tolflash
