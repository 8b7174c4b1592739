// A board behind a GDB server as tolflash's target: the project's DebuggerHost over a GdbRemotePort. The
// board keeps its own flash; the server's console output is shown to the user.
#include <cstdlib>

#include "Target.h"
#include "ToolError.h"
#include "hostkit/DebuggerHost.h"
#include "remote/GdbRemotePort.h"
#include "remote/TcpStream.h"

namespace tolflash {
namespace {

remote::GdbServerKind ServerKind(const std::string& name) {
    const std::pair<const char*, remote::GdbServerKind> kinds[] = {
        {"openocd", remote::GdbServerKind::kOpenOcd}, {"jlink", remote::GdbServerKind::kJLink},
        {"pyocd", remote::GdbServerKind::kPyOcd},     {"qemu", remote::GdbServerKind::kQemu},
        {"generic", remote::GdbServerKind::kGeneric},
    };
    for (const auto& [text, kind] : kinds) {
        if (name == text) {
            return kind;
        }
    }
    throw UsageError("--gdb-server: expected openocd, jlink, pyocd, qemu or generic, not '" + name + "'");
}

std::chrono::milliseconds ReplyTimeout(const std::string& text) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(seconds > 0) || seconds > 3600) {
        throw UsageError("--gdb-timeout: expected a number of seconds up to 3600, not '" + text + "'");
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

remote::GdbServerSettings Settings(const GdbTargetRequest& request) {
    remote::GdbServerSettings settings = remote::PresetFor(ServerKind(request.sServer));
    if (request.sBreakpoints == "hw") {
        settings.breakpoints = remote::BreakpointType::kHardware;
    } else if (request.sBreakpoints != "sw") {
        throw UsageError("--gdb-breakpoints: expected sw or hw, not '" + request.sBreakpoints + "'");
    }
    settings.replyTimeout = ReplyTimeout(request.sTimeout);
    if (request.sCore == "r4be" || request.sCore == "m3") {
        settings.bigEndian = true;
    } else if (request.sCore == "r4le") {
        settings.bigEndian = false;
    } else if (!request.sCore.empty()) {
        throw UsageError("--core: expected r4be, r4le or m3, not '" + request.sCore + "'");
    }
    return settings;
}

class GdbTarget : public Target {
  public:
    GdbTarget(const GdbTargetRequest& request, std::unique_ptr<remote::GdbRemotePort> port)
        : m_sName("gdb:" + request.sAddress),
          m_sCore(request.sCore),
          m_pPort(std::move(port)),
          m_host(*m_pPort, request.sInstallDirectory) {}

    IFlashHost& Host() override { return m_host; }
    void SetProperty(const std::string& name, const std::string& value) override {
        m_host.SetOption(name, value);
    }
    std::string Name() const override { return m_sName; }
    // The core the user named, else the one the server describes.
    std::string CpuIsaName() const override {
        const bool mClass =
            m_sCore.empty() ? m_pPort->Profile() == hostkit::CoreProfile::kMClass : m_sCore == "m3";
        return mClass ? "XM3ISA" : "XR4ISA";
    }
    bool BigEndian() const override { return m_pPort->BigEndian(); }
    void KeepFlashContents() override { m_host.Flush(); }
    void Reset(ResetMode mode) override {
        try {
            m_host.ReleaseTarget();
            if (mode == ResetMode::kRun) {
                m_pPort->ResetAndRun();
            } else {
                m_pPort->Reset();
            }
        } catch (const hostkit::PortError& error) {
            throw ToolError(ExitCode::kTargetError, std::string("reset: ") + error.what());
        }
    }
    std::string TakeConsoleOutput() override { return m_pPort->TakeConsoleOutput(); }

  private:
    std::string m_sName;
    std::string m_sCore;
    std::unique_ptr<remote::GdbRemotePort> m_pPort;
    hostkit::DebuggerHost m_host;
};

}  // namespace

std::unique_ptr<Target> OpenGdbTarget(const GdbTargetRequest& request) {
    const std::optional<remote::ServerAddress> address = remote::ParseServerAddress(request.sAddress);
    if (!address) {
        throw UsageError("--gdb: expected HOST:PORT (such as 127.0.0.1:3333), not '" + request.sAddress +
                         "'");
    }
    const remote::GdbServerSettings settings = Settings(request);
    try {
        auto port = std::make_unique<remote::GdbRemotePort>(
            remote::ConnectTcp(*address, settings.replyTimeout), settings);
        return std::make_unique<GdbTarget>(request, std::move(port));
    } catch (const remote::UnknownByteOrder& error) {
        throw UsageError(std::string(error.what()) + " (--core r4be, r4le or m3)");
    } catch (const hostkit::PortError& error) {
        throw ToolError(ExitCode::kTargetError, error.what());
    }
}

}  // namespace tolflash
