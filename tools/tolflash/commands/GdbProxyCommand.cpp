/*
 * Checks the settings up front, then relays GDB connections to the board's GDB server, either one
 * over standard streams or one after another from a listening socket. Both ways end in Relay,
 * which opens a new server connection and runs a GdbProxy over the pair. They differ in how a
 * failing port is handled: the standard streams way ends the command with a target error, the
 * listening way reports it and waits for the next GDB.
 */
#include "GdbProxyCommand.h"

#include <chrono>
#include <iostream>

#include "GdbFlashSettings.h"
#include "GdbProxy.h"
#include "GdbServerChoice.h"
#include "common/TextFormat.h"
#include "flashkit/GdbFlashServer.h"
#include "flashkit/NumberText.h"
#include "remote/PacketChannel.h"
#include "remote/StandardStreams.h"
#include "toolkit/ClientRefusals.h"
#include "toolkit/Interruption.h"
#include "toolkit/ListeningSocket.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::CheckGdbFlashSupport;
using flashkit::ConsoleMode;
using flashkit::ParseSeconds;
using toolkit::ClientRefusals;
using toolkit::ExitCode;
using toolkit::InterruptionRequested;
using toolkit::ListenOn;
using toolkit::ToolError;
using toolkit::UsageError;

namespace {

// Kept as text because it serves twice: parsed like a user's value when --listen is absent, and
// shown as the example in the error message.
constexpr const char* kDefaultListenAddress = "127.0.0.1:3334";
constexpr const char* kDefaultPacketTimeout = "10";
// How long one wait for GDB lasts before a stop request is looked at again.
constexpr std::chrono::milliseconds kAcceptStep(100);

GdbTargetRequest BoardRequest(const SettingValues& settings) {
    if (!settings.Has("gdb")) {
        throw UsageError("gdb-proxy: give the board's GDB server with --gdb HOST:PORT");
    }
    GdbTargetRequest request = GdbTargetRequestOf(settings);
    // Both results are dropped here. Relay works them out again for each connection; calling them
    // now lets a setting they refuse stop the command before anything listens.
    GdbServerAddressOf(request);
    GdbServerSettingsOf(request);
    return request;
}

remote::ServerAddress ListenAddress(const SettingValues& settings) {
    // The default goes through the same parser as a given value, so a result that is not empty is
    // the one condition for both.
    const std::string text = settings.ValueOr("listen", kDefaultListenAddress);
    const std::optional<remote::ServerAddress> address = remote::ParseHostAndPort(text);
    if (!address) {
        throw UsageError("--listen: expected HOST:PORT (such as " + std::string(kDefaultListenAddress) +
                         "), not '" + text + "'");
    }
    return *address;
}

std::chrono::milliseconds PacketTimeout(const SettingValues& settings) {
    return ParseSeconds(settings.ValueOr("packet-timeout", kDefaultPacketTimeout), "--packet-timeout");
}

// Relays one GDB connection over a new connection to the server, until either side ends it or GDB is dropped
// for a packet it did not finish. Throws hostkit::PortError when the server cannot be reached or fails.
void Relay(remote::ByteStream& gdb, const GdbTargetRequest& request, const SettingLayers& layers,
           Console& console) {
    // Settings are read again for each connection, from the same request and layers that
    // RunGdbProxy has already checked.
    const remote::GdbServerSettings settings = GdbServerSettingsOf(request);
    const std::chrono::milliseconds packetTimeout = PacketTimeout(layers.Merged());
    // The server is connected before the proxy exists, so an unreachable server throws out of
    // Relay without a packet from GDB having been served.
    GdbProxy proxy(gdb, remote::ConnectTcp(GdbServerAddressOf(request), settings.replyTimeout), request,
                   layers, packetTimeout, console);
    try {
        proxy.Serve();
    } catch (const remote::ServerClosed& closed) {
        // The server closing its side is a normal end of the relay: it is told as a plain line and
        // does not reach the callers as an error. A PortError is not caught here and goes on to
        // them.
        console.Line(closed.what());
    }
    // Asked after Serve has returned, whichever way it ended. The timeout is held in milliseconds
    // and shown in seconds: 2500 becomes "2.5 s", and 10000 becomes "10 s", since %g drops
    // trailing zeros.
    if (proxy.GdbDropped()) {
        console.Line(FormatText("GDB dropped: it began a packet and sent nothing more for %g s",
                                static_cast<double>(packetTimeout.count()) / 1000));
    }
}

void ServeStandardStreams(const GdbTargetRequest& request, const SettingLayers& layers, bool quiet) {
    // Standard output is GDB's connection: everything the user sees goes to standard error.
    Console console(quiet ? ConsoleMode::kQuiet : ConsoleMode::kPlain, std::cerr, std::cerr);
    const std::unique_ptr<remote::ByteStream> gdb = remote::OpenStandardStreams("GDB");
    try {
        Relay(*gdb, request, layers, console);
    } catch (const hostkit::PortError& error) {
        // There is no next GDB to wait for on standard streams, so the failure becomes the
        // command's own exit code.
        throw ToolError(ExitCode::kTargetError, error.what());
    }
}

// One GDB that `listener` accepted, relayed until it is done; the GDBs that come meanwhile are refused.
void ServeOne(remote::TcpListener& listener, remote::ByteStream& gdb, const GdbTargetRequest& request,
              const SettingLayers& layers, Console& console) {
    console.Line("GDB connected from " + gdb.Peer());
    // Refuses other clients for as long as this object lives, which is until ServeOne returns. The
    // accept loop in ServeListening stands still meanwhile, because it called this function and
    // waits for it.
    const ClientRefusals refusals(listener, "tolflash gdb-proxy: the board at " + request.sAddress +
                                                " is in use by the GDB at " + gdb.Peer() +
                                                "; connect again once it has disconnected");
    try {
        Relay(gdb, request, layers, console);
    } catch (const hostkit::PortError& error) {
        // Caught here so that one failed connection does not end the listening loop; the next GDB
        // gets a fresh attempt at the server.
        console.Error(error.what());
    }
    console.Line("GDB disconnected");
    if (const unsigned refused = refusals.Refused()) {
        console.Line(
            FormatText("%u other GDB connection%s refused meanwhile", refused, refused == 1 ? "" : "s"));
    }
}

void ServeListening(const remote::ServerAddress& address, const GdbTargetRequest& request,
                    const SettingLayers& layers, Console& console) {
    const std::unique_ptr<remote::TcpListener> listener = ListenOn(address, "--listen");
    // Only a warning: an address beyond loopback is allowed, but the user is told what it opens
    // up.
    if (!listener->IsLoopback()) {
        console.Warning(listener->BoundAddress() +
                        " can be reached from other machines, and whoever connects controls the board");
    }
    console.Line("listening for GDB on " + listener->BoundAddress() + ", for the GDB server at " +
                 request.sAddress);
    // Accept waits at most one step and gives null when no GDB came, so an idle proxy notices a
    // stop request within about 100 ms. While a GDB is being served, the request is looked at here
    // only after ServeOne returns.
    while (!InterruptionRequested()) {
        if (const std::unique_ptr<remote::ByteStream> gdb = listener->Accept(kAcceptStep)) {
            ServeOne(*listener, *gdb, request, layers, console);
        }
    }
}

}  // namespace

void RunGdbProxy(const Invocation&, const SettingLayers& layers, Console& console, CommandResult&) {
    const SettingValues settings = layers.Merged();
    const GdbTargetRequest request = BoardRequest(settings);
    // Tested before the address is read, so with --stdio the address below can only be the unused
    // default.
    if (settings.IsOn("stdio") && settings.Has("listen")) {
        throw UsageError("--stdio and --listen exclude each other: GDB talks to the proxy one way");
    }
    const remote::ServerAddress address = ListenAddress(settings);
    PacketTimeout(settings);  // a usage error before anything listens or connects
    // Done once before either way of serving starts, so that unusable flash settings are told at
    // the start and not in the middle of a GDB load.
    CheckGdbFlashSupport(FlashServerSettingsOf(layers));
    if (settings.IsOn("stdio")) {
        // The console passed in is not used on this path; ServeStandardStreams makes its own on
        // standard error and needs only to know whether to be quiet.
        ServeStandardStreams(request, layers, settings.IsOn("quiet"));
    } else {
        ServeListening(address, request, layers, console);
    }
}

}  // namespace tolflash
