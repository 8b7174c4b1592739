// The command line of tolflash, parsed with CLI11.
#pragma once

#include <optional>
#include <string>

#include "Settings.h"

namespace tolflash {

struct Invocation {
    std::string sCommand;      // info, program, verify, erase, blank-check, profile, compare, read
    std::string sImage;        // program, verify
    std::string sAddress;      // read
    std::string sLength;       // read
    std::string sOutputFile;   // read
    std::string sOptionsFile;  // --options; empty: tolflash.toml in the working directory when it exists
    SettingValues settings;    // what the command line gave
};

struct CommandLineResult {
    std::optional<Invocation> invocation;  // empty: the run ends with exitCode (help shown, or a usage error)
    int exitCode = 0;
};

// Help and usage errors are printed here (help on standard output, errors on standard error).
CommandLineResult ParseCommandLine(int argc, const char* const* argv);

}  // namespace tolflash
