/*
 * Checks the command's settings, then relays GDB to the board's server over standard streams or a
 * listening socket. Both ways end in Relay, which builds a new GdbProxy and server connection for
 * each GDB, so the device is identified anew each time. They differ in what a failing server
 * means: with standard streams it ends the command, while the listener reports it and waits for
 * the next GDB.
 */
#include "GdbProxyCommand.h"

#include <chrono>
#include <iostream>

#include "GdbFlashServer.h"
#include "GdbProxy.h"
#include "GdbServerChoice.h"
#include "Interruption.h"
#include "ListeningSocket.h"
#include "ToolError.h"
#include "remote/PacketChannel.h"
#include "remote/StandardStreams.h"

namespace tolflash {
namespace {

constexpr const char* kDefaultListenAddress = "127.0.0.1:3334";
// How long one wait for GDB lasts before a stop request is looked at again.
constexpr std::chrono::milliseconds kAcceptStep(100);

GdbTargetRequest BoardRequest(const SettingValues& settings) {
    if (!settings.Has("gdb")) {
        throw UsageError("gdb-proxy: give the board's GDB server with --gdb HOST:PORT");
    }
    GdbTargetRequest request = GdbTargetRequestOf(settings);
    // The results of these two calls are dropped. They run here so that a bad address, server
    // kind, timeout, breakpoint type or core is refused at the start and not when the first GDB
    // connects.
    GdbServerAddressOf(request);
    GdbServerSettingsOf(request);
    return request;
}

remote::ServerAddress ListenAddress(const SettingValues& settings) {
    const std::string text = settings.ValueOr("listen", kDefaultListenAddress);
    const std::optional<remote::ServerAddress> address = remote::ParseHostAndPort(text);
    if (!address) {
        throw UsageError("--listen: expected HOST:PORT (such as " + std::string(kDefaultListenAddress) +
                         "), not '" + text + "'");
    }
    return *address;
}

// Relays one GDB connection over a new connection to the server, until either side ends it. Throws
// hostkit::PortError when the server cannot be reached or fails.
void Relay(remote::ByteStream& gdb, const GdbTargetRequest& request, const SettingLayers& layers,
           Console& console) {
    const remote::GdbServerSettings settings = GdbServerSettingsOf(request);
    GdbProxy proxy(gdb, remote::ConnectTcp(GdbServerAddressOf(request), settings.replyTimeout), request,
                   layers, console);
    try {
        proxy.Serve();
    } catch (const remote::ServerClosed& closed) {
        console.Line(closed.what());
    }
}

void ServeStandardStreams(const GdbTargetRequest& request, const SettingLayers& layers, bool quiet) {
    // Standard output is GDB's connection: everything the user sees goes to standard error.
    Console console(quiet ? ConsoleMode::kQuiet : ConsoleMode::kPlain, std::cerr, std::cerr);
    const std::unique_ptr<remote::ByteStream> gdb = remote::OpenStandardStreams("GDB");
    try {
        Relay(*gdb, request, layers, console);
    } catch (const hostkit::PortError& error) {
        // Turned into a tool error so that the failure carries the target error's exit code.
        throw ToolError(ExitCode::kTargetError, error.what());
    }
}

void ServeListening(const remote::ServerAddress& address, const GdbTargetRequest& request,
                    const SettingLayers& layers, Console& console) {
    const std::unique_ptr<remote::TcpListener> listener = ListenOn(address, "--listen");
    if (!listener->IsLoopback()) {
        console.Warning(listener->BoundAddress() +
                        " can be reached from other machines, and whoever connects controls the board");
    }
    console.Line("listening for GDB on " + listener->BoundAddress() + ", for the GDB server at " +
                 request.sAddress);
    // Connections are served one after the other, as Relay returns only when a session is over.
    while (!InterruptionRequested()) {
        const std::unique_ptr<remote::ByteStream> gdb = listener->Accept(kAcceptStep);
        // No connection came within the 100 ms step; going round again lets a stop request be
        // noticed.
        if (!gdb) {
            continue;
        }
        console.Line("GDB connected");
        try {
            Relay(*gdb, request, layers, console);
        } catch (const hostkit::PortError& error) {
            console.Error(error.what());
        }
        console.Line("GDB disconnected");
    }
}

}  // namespace

void RunGdbProxy(const Invocation&, const SettingLayers& layers, Console& console, CommandResult&) {
    const SettingValues settings = layers.Merged();
    const GdbTargetRequest request = BoardRequest(settings);
    if (settings.IsOn("stdio") && settings.Has("listen")) {
        throw UsageError("--stdio and --listen exclude each other: GDB talks to the proxy one way");
    }
    // Parsed with --stdio too, where it can only be the default, because a given --listen was
    // refused just above.
    const remote::ServerAddress address = ListenAddress(settings);
    // Done before any connection is taken, so a wrong tree or plug-in is reported at once.
    CheckGdbFlashSupport(layers);
    if (settings.IsOn("stdio")) {
        ServeStandardStreams(request, layers, settings.IsOn("quiet"));
    } else {
        ServeListening(address, request, layers, console);
    }
}

}  // namespace tolflash
