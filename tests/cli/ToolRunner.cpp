/*
 * Runs the built tolflash to its end and returns its output and exit code, through pipes by way of
 * ToolProcess or as the child of a pseudo-terminal that is read here.
 */
#include "ToolRunner.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace cli_test {

ToolRun RunTolflash(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
    return ToolProcess(arguments, workingDirectory).Finish();
}

ToolRun RunTolflashOnTerminal(const std::vector<std::string>& arguments,
                              const std::string& workingDirectory) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        test_support::ReplaceProcess(TOLFLASH_BINARY, arguments, workingDirectory);
    }
    ToolRun run;
    if (child < 0) {
        return run;
    }
    char buffer[4096];
    // Reading comes before waitpid because a child blocked on a full terminal would not exit. On
    // Linux the read fails once the child's side is closed, so an error also ends the loop
    // normally.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
        run.sOut.append(buffer, static_cast<size_t>(got));
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = test_support::ExitCodeOf(status);
    return run;
}

}  // namespace cli_test
