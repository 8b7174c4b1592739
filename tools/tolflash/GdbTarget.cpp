/*
 * Opens a board behind a GDB server as a flash target. OpenGdbTarget turns the request into an
 * address and port settings, connects, and passes the stream to a GdbRemotePort that the new
 * target then owns. The DebuggerHost and resets work through a RunWatchingPort laid over that
 * port, while byte order, settings and console output are asked of the port itself. Port errors
 * met while opening become tool errors with the target exit code, and an undecided byte order
 * becomes a usage error.
 */
#include "GdbTarget.h"

#include "GdbServerChoice.h"
#include "RunWatchingPort.h"
#include "hostkit/DebuggerHost.h"
#include "remote/GdbRemotePort.h"
#include "remote/TcpStream.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::LoadShape;
using flashkit::LoadShapeFor;
using toolkit::ExitCode;
using toolkit::ToolError;
using toolkit::UsageError;

namespace {

class GdbTarget : public flashkit::Target {
  public:
    GdbTarget(const GdbTargetRequest& request, std::unique_ptr<remote::GdbRemotePort> port)
        : m_sName("gdb:" + request.sAddress),
          m_request(request),
          m_pPort(std::move(port)),
          m_watched(*m_pPort),
          m_host(m_watched, request.sInstallDirectory) {}

    hostkit::DebuggerHost& Host() override { return m_host; }
    std::string Name() const override { return m_sName; }
    std::string CpuIsaName() const override { return BoardCpuIsaName(m_request, *m_pPort); }
    bool BigEndian() const override { return m_pPort->BigEndian(); }
    std::string ReadCaveat() const override { return m_pPort->Settings().sReadCaveat; }
    // Returning without a throw means that erase and program may go ahead.
    void CheckFlashChanges() const override {
        const remote::GdbServerSettings& settings = m_pPort->Settings();
        if (!settings.bFlashController) {
            throw ToolError(ExitCode::kTargetError,
                            settings.sName +
                                " has no flash controller (RAM stands where the chip has flash): erase and "
                                "program are refused, as they would report changes to flash that were not "
                                "made; info, verify, blank-check and read work");
        }
    }
    void Reset(ResetMode mode) override {
        // The check must come first: it throws while nothing has been sent, so a server without
        // the needed command leaves the board as it was.
        CheckResetCommands(m_pPort->Settings(), mode);
        ResetThrough(m_watched, mode);
    }
    std::string TakeConsoleOutput() override { return m_pPort->TakeConsoleOutput(); }
    LoadShape PreferredLoadShape() const override { return LoadShapeFor(m_pPort->LargestAccess()); }
    std::string FailureHint() const override {
        // The hint needs both a core named by the user and a fault seen before any breakpoint;
        // with the core told by the server, --core cannot be the cause and the text stays empty.
        return !m_request.sCore.empty() && m_watched.FaultedBeforeAnyBreakpoint()
                   ? "the algorithms fault from the start: the core may not be the one given with --core (" +
                         m_request.sCore + ")"
                   : "";
    }

  private:
    std::string m_sName;
    GdbTargetRequest m_request;
    // Keep this order of members: m_watched is built on *m_pPort and m_host on m_watched.
    // Destruction runs the other way, so neither outlives what it refers to.
    std::unique_ptr<remote::GdbRemotePort> m_pPort;
    RunWatchingPort m_watched;
    hostkit::DebuggerHost m_host;
};

// A server that refuses the connection may be absent, or may take no further client while another one
// holds it.
std::unique_ptr<remote::ByteStream> Connected(const remote::ServerAddress& address,
                                              const remote::GdbServerSettings& settings) {
    try {
        return remote::ConnectTcp(address, settings.replyTimeout);
    } catch (const hostkit::PortError& error) {
        // The server's own note, if it has one, is joined with "; " inside the closing bracket of
        // the message.
        const std::string note = settings.sAbsenceNote.empty() ? "" : "; " + settings.sAbsenceNote;
        throw ToolError(ExitCode::kTargetError,
                        std::string(error.what()) +
                            " (no GDB server listens there, or another debugger holds it" + note + ")");
    }
}

}  // namespace

std::unique_ptr<flashkit::Target> OpenGdbTarget(const GdbTargetRequest& request) {
    // Address and settings are worked out before connecting, so a wrong choice is reported without
    // touching the server.
    const remote::ServerAddress address = GdbServerAddressOf(request);
    const remote::GdbServerSettings settings = GdbServerSettingsOf(request);
    std::unique_ptr<remote::ByteStream> stream = Connected(address, settings);
    try {
        auto port = std::make_unique<remote::GdbRemotePort>(std::move(stream), settings);
        return std::make_unique<GdbTarget>(request, std::move(port));
    } catch (const remote::UnknownByteOrder& error) {
        // The user can settle this one by naming the core, hence a usage error that lists the
        // choices instead of a target error.
        throw UsageError(std::string(error.what()) + " (--core r4be, r4le or m3)");
    } catch (const hostkit::PortError& error) {
        throw ToolError(ExitCode::kTargetError, error.what());
    }
}

}  // namespace tolflash
