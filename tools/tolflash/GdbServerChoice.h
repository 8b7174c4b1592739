// What the user chose of a board's GDB server (--gdb, --gdb-server, --gdb-breakpoints, --gdb-timeout,
// --core): where the server listens, and the settings of a port to it. A wrong choice is a usage error that
// names its option.
#pragma once

#include <string>

#include "GdbTarget.h"
#include "Settings.h"
#include "hostkit/TargetPort.h"
#include "remote/GdbRemotePort.h"
#include "remote/GdbServerSettings.h"
#include "remote/TcpStream.h"

namespace tolflash {

// The board's server and core as the settings name them (gdb, gdb-server, gdb-breakpoints, gdb-timeout,
// core), the defaults for the rest; not yet checked.
GdbTargetRequest GdbTargetRequestOf(const SettingValues& settings);
// The CPU ISA name for the plug-in: the core the user named, else the one the server told, else the profile
// its target description describes.
std::string BoardCpuIsaName(const GdbTargetRequest& request, const remote::GdbRemotePort& port);

remote::ServerAddress GdbServerAddressOf(const GdbTargetRequest& request);
remote::GdbServerSettings GdbServerSettingsOf(const GdbTargetRequest& request);

// Throws a target error when the server has no command for a reset to `mode`: nothing is sent then.
void CheckResetCommands(const remote::GdbServerSettings& settings, hostkit::ResetMode mode);

}  // namespace tolflash
