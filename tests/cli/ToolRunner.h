// Runs the built tolflash as a user does: in a working directory, with arguments, its output captured from a
// pipe or from a pseudo-terminal.
#pragma once

#include <string>
#include <vector>

namespace cli_test {

struct ToolRun {
    int exitCode = -1;
    std::string sOut;
    std::string sErr;  // empty when run on a terminal (it shares the terminal with standard output)
};

// Standard output and standard error go to pipes (files).
ToolRun RunTolflash(const std::vector<std::string>& arguments, const std::string& workingDirectory);
// Standard output and standard error go to one pseudo-terminal; everything it showed is in sOut.
ToolRun RunTolflashOnTerminal(const std::vector<std::string>& arguments, const std::string& workingDirectory);

std::string ReadWholeFile(const std::string& path);

}  // namespace cli_test
