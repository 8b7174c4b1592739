// One GDB connection relayed to the board's GDB server, with the flash of the board served by the plug-in:
// every packet passes unchanged both ways (the interrupt byte and the server's console output and stop
// replies included), except that, for a device that the configuration tree describes, the qSupported reply
// gains qXfer:memory-map:read+ and the memory map and the flash packets are answered here (GdbFlashServer).
// Each side's acknowledgments are the proxy's own; QStartNoAckMode, passed on, ends them on both sides once
// the server agrees. While the plug-in identifies the device or loads, the proxy alone uses the server's
// connection.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Console.h"
#include "GdbTarget.h"
#include "Settings.h"
#include "flashkit/GdbFlashServer.h"
#include "remote/ByteStream.h"
#include "remote/GdbRemoteClient.h"
#include "remote/ServerLink.h"

namespace tolflash {

using flashkit::GdbFlashServer;

class GdbProxy {
  public:
    // `server` is the connection to the board's GDB server that `request` names; `layers` give the tree,
    // the plug-in and the load's settings; GDB is dropped when it leaves a packet unfinished for
    // `packetTimeout`. Throws an input error for a tree that cannot be used.
    GdbProxy(remote::ByteStream& gdb, std::unique_ptr<remote::ByteStream> server,
             const GdbTargetRequest& request, const SettingLayers& layers,
             std::chrono::milliseconds packetTimeout, Console& console);

    // Relays until GDB or the server closes its connection, GDB is dropped, or the user interrupts. Throws
    // hostkit::PortError when the server fails, a usage or input error from the flash
    // (GdbFlashServer::Answer).
    void Serve();
    // Whether GDB was dropped for a packet it did not finish.
    bool GdbDropped() const { return m_gdb.Stalled(); }

  private:
    // What the reply that the server owes is for.
    enum class Awaited { kNothing, kReply, kSupported, kNoAckMode };

    // Takes one packet or interrupt from GDB within `timeout`; false when GDB is gone.
    bool FromGdb(std::chrono::milliseconds timeout);
    // Passes on one packet from the server that comes within `timeout`.
    void FromServer(std::chrono::milliseconds timeout);
    void Handle(const std::string& packet);

    GdbTargetRequest m_request;
    remote::LinkCounters m_counters;
    remote::ServerLink m_gdb;
    remote::GdbRemoteClient m_server;
    GdbFlashServer m_flash;
    Awaited m_awaited = Awaited::kNothing;
};

}  // namespace tolflash
