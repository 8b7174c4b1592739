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
    std::optional<Invocation> invocation;  // empty: the run ends with exitCode (help or version shown, or a
                                           // usage error)
    int exitCode = 0;
    std::string sCommand;  // the command named, as far as the parse got
    std::string sText;     // help or version text (exit code 0) or the usage error (exit code 2)
    bool bJson = false;    // --json was given: a usage error is to be reported as a JSON result
};

// Prints nothing: the caller shows the help, the version or the usage error.
CommandLineResult ParseCommandLine(int argc, const char* const* argv);

}  // namespace tolflash
