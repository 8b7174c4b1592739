// What the user chose of a board's GDB server (--gdb, --gdb-server, --gdb-breakpoints, --gdb-timeout,
// --core): where the server listens, and the settings of a port to it. A wrong choice is a usage error that
// names its option.
#pragma once

#include "Target.h"
#include "remote/GdbServerSettings.h"
#include "remote/TcpStream.h"

namespace tolflash {

remote::ServerAddress GdbServerAddressOf(const GdbTargetRequest& request);
remote::GdbServerSettings GdbServerSettingsOf(const GdbTargetRequest& request);

}  // namespace tolflash
