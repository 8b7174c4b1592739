/*
 * Serves one simulated chip to GDB clients, one at a time, or hands the run to a server group when
 * a count is given. RunTolsim parses the arguments and turns failures into exit codes; Server owns
 * the chip, the listening socket and the counters for the whole run. For each client, Serve builds
 * a link, an optional flash server and a session around that one chip, so flash written by one
 * client is there for the next. Stop requests are looked at between waits for a client and,
 * through a callback, by the session.
 */
#include "Application.h"

#include <chrono>

#include "CommandLine.h"
#include "GdbSession.h"
#include "ServerGroup.h"
#include "common/TextFormat.h"
#include "flashkit/GdbFlashServer.h"
#include "flashkit/HostProperties.h"
#include "flashkit/ProgressConsole.h"
#include "flashkit/SimulatedDeviceTarget.h"
#include "flashkit/TreeInstallation.h"
#include "remote/ServerLink.h"
#include "toolkit/ClientRefusals.h"
#include "toolkit/Interruption.h"
#include "toolkit/ListeningSocket.h"
#include "toolkit/SimulatedChip.h"
#include "toolkit/ToolError.h"
#include "toolkit/ToolLocations.h"

namespace tolsim {
namespace {

// How long one wait for a client lasts before a stop request is looked at again.
constexpr std::chrono::milliseconds kAcceptStep(100);

// The values go in by position, so their order has to match that of SimulatedChipRequest.
toolkit::SimulatedChipRequest ChipRequest(const ServerOptions& options) {
    return {options.sChip, options.sStateFile, options.bFresh, options.bWait, "tolsim"};
}

// --flash-map: the flash server with the built-in settings: the default tree and plug-in, every host
// property at its default.
flashkit::FlashServerSettings FlashServerSettings() {
    flashkit::FlashServerSettings settings;
    settings.sTreeDirectory = flashkit::CheckedTreeDirectory(toolkit::DefaultLocations().sTreeDirectory);
    settings.sPlugin = toolkit::DefaultLocations().sPlugin;
    settings.hostProperties = flashkit::DefaultHostProperties;
    return settings;
}

// Only the exact first address counts: for a sector starting at 0x1000, 0x1004 is no match.
bool IsSectorStart(const sim::SimulatedDevice& device, uint32_t address) {
    for (const sim::FlashAreaLayout& area : device.Chip().vFlash) {
        for (const sim::FlashSectorLayout& sector : area.vSectors) {
            if (sector.uiStart == address) {
                return true;
            }
        }
    }
    return false;
}

// --fail-sector: the sectors whose erase and programming fail from the start.
void FailSectors(sim::SimulatedDevice& device, const std::vector<uint32_t>& sectors) {
    for (const uint32_t address : sectors) {
        if (!IsSectorStart(device, address)) {
            throw toolkit::UsageError(
                FormatText("--fail-sector: 0x%08X is not the first address of a sector of "
                           "the chip %s",
                           address, device.Chip().sName.c_str()));
        }
        device.Faults().FailSector(address);
    }
}

// The simulated chip with its flash kept in the state file, and the clients it serves.
class Server {
  public:
    Server(const ServerOptions& options, std::ostream& out, std::ostream& err)
        : m_options(options),
          m_out(out),
          m_err(err),
          m_chip(ChipRequest(options),
                 [this](const std::string& stateFile, const std::string& otherRun) {
                     // Called while m_chip is still being constructed, so Notice may use only
                     // members initialised before it.
                     Notice("waiting for " + otherRun + " to finish with " + stateFile + " ...");
                 }),
          m_pListener(toolkit::ListenOn(options.address, "--gdb")),
          m_console(options.bQuiet ? flashkit::ConsoleMode::kQuiet : flashkit::ConsoleMode::kPlain, out,
                    err) {
        // Done in the constructor, so a wrong address ends the run before the listening line is
        // printed.
        FailSectors(m_chip.Device(), options.vFailingSectors);
        if (options.bFlashMap) {
            // Checked once at the start, so an unusable tree or plug-in is reported before any
            // client is served; Serve builds the settings again for each client.
            flashkit::CheckGdbFlashSupport(FlashServerSettings());
        }
    }

    // Serves clients until one kills the chip, the one client of --once is done, or a stop is requested;
    // keeps the flash on the way out, also when a failure ends the run. False when it could not be kept.
    bool Run() {
        if (!m_pListener->IsLoopback()) {
            m_err
                << "tolsim: warning: " << m_pListener->BoundAddress()
                << " can be reached from other machines, and whoever connects controls the simulated chip\n";
        }
        // Printed also with --quiet: with port 0 it is the only way to learn the port.
        m_out << "tolsim: chip " << m_chip.Device().Chip().sName << " listening on "
              << m_pListener->BoundAddress() << std::endl;
        try {
            ServeClients();
        } catch (...) {
            // KeepFlash reports a tool error itself and returns false, so a failed save does not
            // take the place of the failure being rethrown.
            KeepFlash();
            throw;
        }
        // The counters are printed even if the flash could not be kept; the caller learns of that
        // from the returned value.
        const bool kept = KeepFlash();
        if (!m_options.bQuiet) {
            m_out << CountersLine(m_counters) << std::endl;
        }
        return kept;
    }

  private:
    void ServeClients() {
        bool more = true;
        while (more && !toolkit::InterruptionRequested()) {
            // Without a client in time the pointer is empty and the loop goes back to its stop
            // test, about ten times a second.
            if (std::unique_ptr<remote::ByteStream> client = m_pListener->Accept(kAcceptStep)) {
                // Serve stands first in the condition, so with --once the client is still served
                // before the loop ends.
                more = Serve(*client) && !m_options.bOnce;
            }
        }
    }

    // Whether the server goes on to the next client; the caller closes the connection. The clients that come
    // meanwhile are refused.
    bool Serve(remote::ByteStream& client) {
        Notice("client " + client.Peer() + " connected");
        // Lives until Serve returns, so the refusing stops before the next wait for a client; its
        // count goes into the closing notice.
        const toolkit::ClientRefusals refusals(*m_pListener,
                                               "tolsim: the simulated chip " + m_chip.Device().Chip().sName +
                                                   " is in use by the client at " + client.Peer() +
                                                   "; connect again once it has detached");
        // The option is in seconds and may be a fraction: 2.5 becomes 2500 ms, and parts of a
        // millisecond are cut off.
        const auto packetTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(m_options.dPacketTimeout));
        remote::ServerLink link(client, std::chrono::milliseconds(m_options.uiLatencyMs), packetTimeout,
                                m_counters);
        // Stays null without --flash-map, and the session is then given a null pointer. Declared
        // before the session, so it is destroyed after it.
        std::unique_ptr<flashkit::GdbFlashServer> flash;
        if (m_options.bFlashMap) {
            flash = std::make_unique<flashkit::GdbFlashServer>(
                FlashServerSettings(),
                [this](const std::string& installDirectory) -> std::unique_ptr<flashkit::Target> {
                    // Works on the same device as the session, so what the plug-in programs is
                    // what the client reads back.
                    return std::make_unique<flashkit::SimulatedDeviceTarget>(m_chip.Device(),
                                                                             installDirectory);
                },
                m_console);
        }
        GdbSession session(
            m_chip.Device(), link, m_counters, [this] { return KeepFlash(); },
            [] { return toolkit::InterruptionRequested(); }, flash.get());
        const SessionEnd end = session.Serve();
        NoticeEnd(end, link.Stalled(), refusals.Refused());
        // Any other end, such as a killed chip, also ends the serving loop.
        return end == SessionEnd::kDetached || end == SessionEnd::kClosed;
    }

    void NoticeEnd(SessionEnd end, bool dropped, unsigned refused) {
        // A stalled link is reported as dropped whatever end the session gave.
        if (dropped) {
            Notice(FormatText("client dropped: it began a packet and sent nothing more for %g s",
                              m_options.dPacketTimeout));
        } else {
            Notice(end == SessionEnd::kDetached ? "client detached" : "client gone");
        }
        if (refused > 0) {
            // One refusal reads "1 other client refused", three read "3 other clients refused".
            Notice(FormatText("%u other client%s refused while it was served", refused,
                              refused == 1 ? "" : "s"));
        }
    }

    // Used by the session during a client and by Run on the way out. Only tool errors become
    // false; other exceptions pass through.
    bool KeepFlash() {
        try {
            m_chip.KeepFlashContents();
            return true;
        } catch (const toolkit::ToolError& error) {
            m_err << "tolsim: error: " << error.what() << '\n';
            return false;
        }
    }

    void Notice(const std::string& text) {
        if (!m_options.bQuiet) {
            // Flushed with each line, so a program reading the output through a pipe sees it at
            // once.
            m_out << "tolsim: " << text << std::endl;
        }
    }

    // Members are initialised in this order. The options and both streams have to stay above
    // m_chip, whose waiting notice needs them. The options are a reference, so the caller must
    // keep them alive as long as the server.
    const ServerOptions& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    toolkit::SimulatedChip m_chip;
    std::unique_ptr<remote::TcpListener> m_pListener;
    flashkit::ProgressConsole m_console;  // what the plug-in's loads show
    // One set for the whole run, used for each client in turn, so the line printed at the end
    // covers them all.
    ServerCounters m_counters;
};

}  // namespace

int RunTolsim(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // Declared first, so it stays in place until everything below is done, a server group
    // included.
    const toolkit::InterruptionHandling interruptions;
    const CommandLineResult parsed = ParseCommandLine(argc, argv);
    // No options means that parsing ended the run: text with exit code 0 goes to standard output,
    // any other to the error stream.
    if (!parsed.options) {
        (parsed.exitCode == 0 ? out : err) << parsed.sText;
        return parsed.exitCode;
    }
    if (parsed.options->uiCount > 0) {
        return RunServerGroup(*parsed.options, out, err);
    }
    try {
        // The server is a temporary, so the chip and the socket are released before the exit code
        // is returned. A false result means that the flash could not be kept.
        if (!Server(*parsed.options, out, err).Run()) {
            return static_cast<int>(toolkit::ExitCode::kInputError);
        }
    } catch (const toolkit::ToolError& error) {
        err << "tolsim: error: " << error.what() << '\n';
        return static_cast<int>(error.Code());
    } catch (const std::exception& error) {
        err << "tolsim: error: " << error.what() << '\n';
        // Failures that carry no exit code of their own end with this one.
        return static_cast<int>(toolkit::ExitCode::kTargetError);
    }
    return 0;
}

}  // namespace tolsim
