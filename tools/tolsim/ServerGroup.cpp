/*
 * Starts one child process per board, each with a command line derived from the group's options,
 * and relays their output until the last has ended. The options are checked before the first child
 * starts, so a usage error leaves nothing running. After that a single loop waits, passes on a
 * stop request, relays lines and looks for the end. The boards share no state file, and with a
 * fixed port no port either.
 */
#include "ServerGroup.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "toolkit/BoardProcess.h"
#include "toolkit/Interruption.h"
#include "toolkit/ToolError.h"
#include "toolkit/ToolLocations.h"

namespace tolsim {
namespace {

constexpr int kWaitStepMs = 100;

// "dir/flash.bin" for board 2 becomes "dir/flash-2.bin"; only the last extension is split off.
std::string BoardStateFile(const std::string& stateFile, unsigned board) {
    const std::filesystem::path path(stateFile);
    return (path.parent_path() /
            (path.stem().string() + "-" + std::to_string(board) + path.extension().string()))
        .string();
}

// A colon in the host marks an IPv6 address, which needs brackets to keep its colons apart from
// the port's.
std::string HostAndPort(const remote::ServerAddress& address, unsigned port) {
    const bool v6 = address.sHost.find(':') != std::string::npos;
    return (v6 ? "[" + address.sHost + "]" : address.sHost) + ":" + std::to_string(port);
}

// --count is not passed on, so a child serves one board itself instead of starting a group of its
// own.
std::vector<std::string> BoardArguments(const ServerOptions& options, unsigned board) {
    // Boards count from 1: with port 3333, board 3 gets 3335. Port 0 stays 0 for every board, so
    // each child has the system choose.
    const unsigned port = options.address.usPort == 0 ? 0 : options.address.usPort + board - 1;
    std::vector<std::string> arguments = {"--gdb",
                                          HostAndPort(options.address, port),
                                          "--state",
                                          BoardStateFile(options.sStateFile, board),
                                          "--latency-ms",
                                          std::to_string(options.uiLatencyMs),
                                          "--packet-timeout",
                                          std::to_string(options.dPacketTimeout)};
    if (!options.sChip.empty()) {
        arguments.insert(arguments.end(), {"--chip", options.sChip});
    }
    for (const auto& [on, flag] : {std::pair{options.bFresh, "--fresh"}, std::pair{options.bWait, "--wait"},
                                   std::pair{options.bOnce, "--once"}, std::pair{options.bQuiet, "--quiet"},
                                   std::pair{options.bFlashMap, "--flash-map"}}) {
        if (on) {
            arguments.emplace_back(flag);
        }
    }
    // With uiFailingBoard at 2, only board 2 gets the --fail-sector arguments; at 0 each board
    // gets them all.
    if (options.uiFailingBoard == 0 || options.uiFailingBoard == board) {
        for (const uint32_t sector : options.vFailingSectors) {
            arguments.insert(arguments.end(), {"--fail-sector", std::to_string(sector)});
        }
    }
    return arguments;
}

// Relays each board's new lines, each after the board's number ("board 2: tolsim: chip ... listening on
// ...").
void Relay(toolkit::BoardProcess& board, unsigned number, std::ostream& out, std::ostream& err) {
    // Ordinary lines go first and error lines second, so the order between a board's two streams
    // is not kept.
    for (const bool error : {false, true}) {
        for (const std::string& line : board.TakeLines(error)) {
            (error ? err : out) << "board " << number << ": " << line << '\n';
        }
    }
    // Flushed on each pass, so that a reader on a pipe sees a board's lines without waiting for a
    // full buffer.
    out << std::flush;
    err << std::flush;
}

}  // namespace

int RunServerGroup(const ServerOptions& options, std::ostream& out, std::ostream& err) {
    if (options.sStateFile.empty()) {
        err << "tolsim: error: --count needs --state FILE: board i keeps its flash in FILE-i\n";
        return static_cast<int>(toolkit::ExitCode::kUsageError);
    }
    // The last board's port decides: from 65530, 6 boards end at 65535 and fit, while 7 do not.
    if (options.address.usPort != 0 && options.address.usPort + options.uiCount - 1 > 65535) {
        err << "tolsim: error: --count: the ports would pass 65535\n";
        return static_cast<int>(toolkit::ExitCode::kUsageError);
    }
    const std::string program = toolkit::OwnExecutable();
    std::vector<std::unique_ptr<toolkit::BoardProcess>> boards;
    // Plain pointers for Step, owned by the vector above; the boards are on the heap, so growth of
    // that vector does not move them.
    std::vector<toolkit::BoardProcess*> running;
    for (unsigned board = 1; board <= options.uiCount; ++board) {
        boards.push_back(std::make_unique<toolkit::BoardProcess>(program, BoardArguments(options, board)));
        running.push_back(boards.back().get());
    }
    for (;;) {
        toolkit::BoardProcess::Step(running, kWaitStepMs);
        // The loop goes on after Stop, so the boards' last lines are still relayed and their exit
        // codes collected.
        if (toolkit::InterruptionRequested()) {
            for (const auto& board : boards) {
                board->Stop();
            }
        }
        bool all = true;
        for (size_t i = 0; i < boards.size(); ++i) {
            // Relayed outside the test of `all`, so a board still running does not hold back the
            // output of those after it.
            Relay(*boards[i], static_cast<unsigned>(i + 1), out, err);
            all = all && boards[i]->Ended();
        }
        if (all) {
            break;
        }
    }
    int code = 0;
    for (const auto& board : boards) {
        // The highest code wins, so exits of 0, 2 and 0 give 2.
        code = std::max(code, board->ExitCode());
    }
    return code;
}

}  // namespace tolsim
