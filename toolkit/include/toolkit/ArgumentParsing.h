// The command line of a tool parsed with CLI11, with --help, --version and usage errors told the tools' way:
// the text to show and the exit code (0, or 2 for a usage error), and nothing printed here.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace toolkit {

struct ParseStop {
    int exitCode = 0;
    std::string sText;  // the help or version (exit code 0), or the usage error (exit code 2)
};

// nullopt when the arguments parsed and the run goes on.
std::optional<ParseStop> ParseArguments(CLI::App& app, int argc, const char* const* argv);

}  // namespace toolkit
