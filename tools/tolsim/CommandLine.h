// The command line of tolsim, parsed with CLI11.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "remote/TcpStream.h"

namespace tolsim {

constexpr const char* kDefaultListenAddress = "127.0.0.1:3333";

struct ServerOptions {
    std::string sChip;       // a shipped chip's name or a chip file (.toml); empty: the default chip
    std::string sStateFile;  // empty: the chip's file in the user's state directory, as tolflash keeps it
    bool bFresh = false;     // start with erased flash instead of the state file's contents
    bool bWait = false;      // wait while another run holds the state file
    remote::ServerAddress address;  // port 0: a free port that the system chooses
    uint32_t uiLatencyMs = 0;       // delay before each reply
    double dPacketTimeout = 10;     // seconds a client may take to finish a packet it began
    bool bOnce = false;             // serve one client, then exit
    bool bQuiet = false;            // no notices and no counters line
    // Serve the memory map and the flash packets, programming the chip through the plug-in, so that GDB's
    // load programs it.
    bool bFlashMap = false;
    std::vector<uint32_t> vFailingSectors;  // first addresses of sectors whose erase and programming fail
    unsigned uiCount = 0;                   // --count: simulated boards, each on the next port with its own
                                            // state file; 0: one board, served by this process
    unsigned uiFailingBoard = 0;            // with uiCount: the board (from 1) that the failing sectors are
                                            // on; 0: every board
};

struct CommandLineResult {
    std::optional<ServerOptions> options;  // empty: the run ends with exitCode (help shown or a usage error)
    int exitCode = 0;
    std::string sText;  // the help (exit code 0) or the usage error (exit code 2)
};

// Prints nothing: the caller shows the help or the usage error.
CommandLineResult ParseCommandLine(int argc, const char* const* argv);

}  // namespace tolsim
