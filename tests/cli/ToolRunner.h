// Runs the built tolflash as a user does: in a working directory, with arguments, its output captured from a
// pipe or from a pseudo-terminal; or started in the background, to be watched and signalled while it runs.
#pragma once

#include <string>
#include <vector>

#include "BackgroundProcess.h"
#include "PatternImage.h"

namespace cli_test {

using ToolRun = test_support::ProcessEnd;  // sErr is empty when run on a terminal (it shares it with sOut)

// Standard output and standard error go to pipes (files).
ToolRun RunTolflash(const std::vector<std::string>& arguments, const std::string& workingDirectory);
// Standard output and standard error go to one pseudo-terminal; everything it showed is in sOut.
ToolRun RunTolflashOnTerminal(const std::vector<std::string>& arguments, const std::string& workingDirectory);

// tolflash running in the background with its output in pipes.
class ToolProcess : public test_support::BackgroundProcess {
  public:
    ToolProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                size_t stallAfter = 0)
        : BackgroundProcess(TOLFLASH_BINARY, arguments, workingDirectory, stallAfter) {}
};

using test_support::ReadWholeFile;

}  // namespace cli_test
