#include "RelayedGdbTarget.h"

#include "GdbServerChoice.h"
#include "ToolError.h"
#include "remote/GdbRemotePort.h"

namespace tolflash {
namespace {

class RelayedGdbTarget : public FlashTarget {
  public:
    RelayedGdbTarget(remote::GdbRemoteClient& client, const GdbTargetRequest& request,
                     const std::string& installDirectory)
        : m_sName("gdb:" + request.sAddress),
          m_sCore(request.sCore),
          m_port(client, GdbServerSettingsOf(request)),
          m_host(m_port, installDirectory),
          m_client(client) {}

    hostkit::DebuggerHost& Host() override { return m_host; }
    std::string Name() const override { return m_sName; }
    // The core the user named, else the one the server describes.
    std::string CpuIsaName() const override {
        const bool mClass =
            m_sCore.empty() ? m_port.Profile() == hostkit::CoreProfile::kMClass : m_sCore == "m3";
        return mClass ? "XM3ISA" : "XR4ISA";
    }
    std::string TakeConsoleOutput() override { return m_client.TakeConsoleOutput(); }

  private:
    std::string m_sName;
    std::string m_sCore;
    remote::GdbRemotePort m_port;
    hostkit::DebuggerHost m_host;
    remote::GdbRemoteClient& m_client;
};

}  // namespace

std::unique_ptr<FlashTarget> OpenRelayedGdbTarget(remote::GdbRemoteClient& client,
                                                  const GdbTargetRequest& request,
                                                  const std::string& installDirectory) {
    try {
        return std::make_unique<RelayedGdbTarget>(client, request, installDirectory);
    } catch (const remote::UnknownByteOrder& error) {
        throw UsageError(std::string(error.what()) + " (--core r4be, r4le or m3)");
    }
}

}  // namespace tolflash
