#include "RelayedGdbTarget.h"

#include "GdbServerChoice.h"
#include "remote/GdbRemotePort.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::LoadShape;
using flashkit::LoadShapeFor;
using toolkit::UsageError;

namespace {

class RelayedGdbTarget : public flashkit::Target {
  public:
    RelayedGdbTarget(remote::GdbRemoteClient& client, const GdbTargetRequest& request,
                     const std::string& installDirectory)
        : m_sName("gdb:" + request.sAddress),
          m_request(request),
          m_port(client, GdbServerSettingsOf(request)),
          m_host(m_port, installDirectory),
          m_client(client) {}

    hostkit::DebuggerHost& Host() override { return m_host; }
    std::string Name() const override { return m_sName; }
    std::string CpuIsaName() const override { return BoardCpuIsaName(m_request, m_port); }
    bool BigEndian() const override { return m_port.BigEndian(); }
    void Reset(ResetMode mode) override {
        CheckResetCommands(m_port.Settings(), mode);
        ResetThrough(m_port, mode);
    }
    std::string TakeConsoleOutput() override { return m_client.TakeConsoleOutput(); }
    LoadShape PreferredLoadShape() const override { return LoadShapeFor(m_port.LargestAccess()); }

  private:
    std::string m_sName;
    GdbTargetRequest m_request;
    // Must stay declared before m_host, which is built on it and has to be destroyed first.
    remote::GdbRemotePort m_port;
    hostkit::DebuggerHost m_host;
    remote::GdbRemoteClient& m_client;
};

}  // namespace

std::unique_ptr<flashkit::Target> OpenRelayedGdbTarget(remote::GdbRemoteClient& client,
                                                       const GdbTargetRequest& request,
                                                       const std::string& installDirectory) {
    try {
        return std::make_unique<RelayedGdbTarget>(client, request, installDirectory);
    } catch (const remote::UnknownByteOrder& error) {
        throw UsageError(std::string(error.what()) + " (--core r4be, r4le or m3)");
    }
}

}  // namespace tolflash
