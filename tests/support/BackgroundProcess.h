// A program of the project run as a user runs it, in the background with its output in pipes, to be watched
// and signalled while it runs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

// The exit code of a process from its wait status: 128 + the signal for one that a signal ended.
int ExitCodeOf(int status);
// Replaces the calling (child) process by `program` (searched on the PATH when it names no directory),
// started in `workingDirectory` (empty: the current one); ends it with 127 when that fails.
[[noreturn]] void ReplaceProcess(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& workingDirectory);

struct ProcessEnd {
    int exitCode = -1;  // 128 + the signal for a process that a signal ended
    std::string sOut;
    std::string sErr;
};

class BackgroundProcess {
  public:
    // Standard input reads from /dev/null. With `stallAfter`, the process blocks in its first write to
    // standard output that would take that output past `stallAfter` bytes, until the test reads
    // (WaitForOutput, Finish): a point in the run that no scheduling can move. An empty `workingDirectory`
    // keeps the test's own.
    BackgroundProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingDirectory = "", size_t stallAfter = 0);
    ~BackgroundProcess();  // kills a process that still runs
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Reads the output until standard output or standard error holds `text` (true) or the process ended.
    bool WaitForOutput(const std::string& text);
    // Reads the output until standard output holds a whole line with `text`, and returns that line ("" when
    // the process ended first).
    std::string WaitForLine(const std::string& text);
    // Waits until the process has written `bytes` bytes to standard output that the test has not read yet;
    // false when it ended first. With `stallAfter` this tells that it stands at its stall point.
    bool WaitForUnreadOutput(size_t bytes);
    // What the process wrote so far and the test has read.
    const std::string& Out() const { return m_end.sOut; }
    void Signal(int signal);
    pid_t Pid() const { return m_child; }
    // Waits for the end of the process (killing one that hangs for minutes) and returns everything it wrote.
    ProcessEnd Finish();

  private:
    // Reads what is there, waiting a while; false once both pipes are closed.
    bool ReadSome();
    // Takes the test's filler out of the output once it has been read.
    void DropFiller();

    pid_t m_child = -1;
    int m_out = -1;
    int m_err = -1;
    size_t m_uiFiller = 0;  // bytes the test put into the output pipe ahead of the process
    ProcessEnd m_end;
};

}  // namespace test_support
