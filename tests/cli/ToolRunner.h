// Runs the built tolflash as a user does: in a working directory, with arguments, its output captured from a
// pipe or from a pseudo-terminal; or started in the background, to be watched and signalled while it runs.
#pragma once

#include <sys/types.h>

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

// tolflash running in the background with its output in pipes.
class ToolProcess {
  public:
    // With `stallAfter`, the process blocks in its first write to standard output that would take that
    // output past `stallAfter` bytes, until the test reads (WaitForOutput, Finish): a point in the run that
    // no scheduling can move.
    ToolProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                size_t stallAfter = 0);
    ~ToolProcess();  // kills a process that still runs
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Reads the output until standard output or standard error holds `text` (true) or the process ended.
    bool WaitForOutput(const std::string& text);
    // Waits until the process has written `bytes` bytes to standard output that the test has not read yet;
    // false when it ended first. With `stallAfter` this tells that it stands at its stall point.
    bool WaitForUnreadOutput(size_t bytes);
    void Signal(int signal);
    // Waits for the end of the process and returns everything it wrote.
    ToolRun Finish();

  private:
    // Reads what is there; false once both pipes are closed.
    bool ReadSome();
    // Takes the test's filler out of the output once it has been read.
    void DropFiller();

    pid_t m_child = -1;
    size_t m_ullFiller = 0;  // bytes the test put into the output pipe ahead of the process
    int m_out = -1;
    int m_err = -1;
    ToolRun m_run;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace cli_test
