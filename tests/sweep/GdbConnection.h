// The plug-in driving a chip behind a GDB server, as tolflash --gdb does: DebuggerHost over a GdbRemotePort,
// whose bytes pass a FaultyStream on their way to the TCP connection. Short time-outs, so that a lost
// answer shows at once.
#pragma once

#include <cstdint>
#include <memory>

#include "FaultyStream.h"
#include "FlashPicture.h"
#include "PluginDevice.h"
#include "hostkit/DebuggerHost.h"
#include "remote/GdbRemotePort.h"
#include "sim/ChipDescription.h"

namespace sweep {

class GdbConnection {
  public:
    // Connects to the server on the loopback `port` serving `chip`, negotiates and sets the sweep options;
    // raises hostkit::PortError when the server cannot be reached.
    GdbConnection(uint16_t port, const sim::ChipDescription& chip);

    FaultyStream& Stream() { return *m_pStream; }
    hostkit::DebuggerHost& Host() { return *m_pHost; }
    PluginDevice& Device() { return *m_pDevice; }
    // Reads the target's memory through the host (held writes go out first).
    FlashReader Reader();

  private:
    FaultyStream* m_pStream = nullptr;  // owned by the port
    std::unique_ptr<remote::GdbRemotePort> m_pPort;
    std::unique_ptr<hostkit::DebuggerHost> m_pHost;
    std::unique_ptr<PluginDevice> m_pDevice;
};

}  // namespace sweep
