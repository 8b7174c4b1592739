/*
 * Declares tolsim's options and turns the arguments into either a filled ServerOptions or a text
 * and an exit code. CLI11 writes through references to the local options while it parses, so they
 * are declared before the parser and moved into the result afterwards. Checks attached to an
 * option run during parsing and end it like any other usage error.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include "sim/ChipDescription.h"
#include "toolkit/ArgumentParsing.h"
#include "toolkit/ToolError.h"

namespace tolsim {
namespace {

// The address is captured by reference and written during parsing, so it must live until then.
// Without the option it keeps the value it came with.
void AddAddressOption(CLI::App& app, remote::ServerAddress& address) {
    app.add_option_function<std::string>(
           "--gdb",
           [&address](const std::string& text) {
               const std::optional<remote::ServerAddress> parsed = remote::ParseHostAndPort(text);
               if (!parsed) {
                   // Thrown from inside the parse, so the parser reports it with its other errors.
                   throw CLI::ValidationError("--gdb", "expected HOST:PORT (such as " +
                                                           std::string(kDefaultListenAddress) + "), not '" +
                                                           text + "'");
               }
               address = *parsed;
           },
           std::string("address to listen on for a GDB client; port 0 takes a free port (default ") +
               kDefaultListenAddress + ")")
        ->type_name("HOST:PORT");
}

}  // namespace

CommandLineResult ParseCommandLine(int argc, const char* const* argv) {
    ServerOptions options;
    // Dereferenced without a test, so the default address has to be one that ParseHostAndPort
    // accepts.
    options.address = *remote::ParseHostAndPort(kDefaultListenAddress);
    CLI::App app("tolsim: a simulated Tolvaric chip served to a GDB client over the remote serial protocol",
                 "tolsim");
    app.add_option("--chip", options.sChip,
                   "simulated chip name, or a chip file (.toml) (default " + sim::DefaultChipName() + ")")
        ->type_name("NAME|FILE");
    app.add_option("--state", options.sStateFile, "state file that keeps the chip's flash between runs")
        ->type_name("FILE");
    app.add_flag("--fresh", options.bFresh, "start from erased flash instead of the saved state");
    app.add_flag("--wait", options.bWait, "wait while another run uses the state file");
    AddAddressOption(app, options.address);
    app.add_option("--latency-ms", options.uiLatencyMs, "delay before each reply, as a slow probe has")
        ->type_name("N");
    // The lower bound is one millisecond, the unit the server cuts the time down to, so no
    // accepted value becomes zero.
    app.add_option("--packet-timeout", options.dPacketTimeout,
                   "drop a client that began a packet and sent nothing more for this long (default 10); one "
                   "idle between packets stays")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 3600.0));
    app.add_flag("--once", options.bOnce, "serve one client, then exit");
    app.add_flag("-q,--quiet", options.bQuiet, "print nothing but the address and errors");
    app.add_flag("--flash-map", options.bFlashMap,
                 "offer GDB the chip's memory map and program its flash through the plug-in on GDB's load");
    // One address for each use, as in --fail-sector 0x1000 --fail-sector 0x2000; without the
    // limit, a list option would also take the arguments that follow it.
    app.add_option("--fail-sector", options.vFailingSectors,
                   "make erasing and programming the sector at ADDRESS fail, to try a tool's failure paths "
                   "(repeatable)")
        ->type_name("ADDRESS")
        ->allow_extra_args(false);
    // Zero cannot be given, which leaves it free to mean a single chip: RunTolsim starts a group
    // for a count above 0.
    app.add_option(
           "--count", options.uiCount,
           "serve N simulated boards, board i on the port after board i-1's (port 0: a free one each) "
           "with the state file FILE-i of --state FILE")
        ->type_name("N")
        ->check(CLI::Range(1u, 256u));
    app.add_option(
           "--fail-board", options.uiFailingBoard,
           "with --count: the board (from 1) whose sectors --fail-sector makes fail; default every board")
        ->type_name("N")
        ->check(CLI::Range(1u, 256u));
    CommandLineResult result;
    // A stop leaves the options in the result empty, and RunTolsim takes that as the sign to print
    // the text and exit.
    if (const std::optional<toolkit::ParseStop> stop = toolkit::ParseArguments(app, argc, argv)) {
        result.exitCode = stop->exitCode;
        result.sText = stop->sText;
        return result;
    }
    // Moving is fine here because the parser, which still refers to these options, is not used
    // again.
    result.options = std::move(options);
    return result;
}

}  // namespace tolsim
