#include "ToolRunner.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace cli_test {
namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

ToolRun RunTolflash(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
    std::string command = "cd " + Quoted(workingDirectory) + " && " + Quoted(TOLFLASH_BINARY);
    for (const std::string& argument : arguments) {
        command += " " + Quoted(argument);
    }
    const std::string out = workingDirectory + "stdout.txt";
    const std::string err = workingDirectory + "stderr.txt";
    command += " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
    ToolRun run;
    run.exitCode = ExitCodeOf(std::system(command.c_str()));
    run.sOut = ReadWholeFile(out);
    run.sErr = ReadWholeFile(err);
    return run;
}

ToolRun RunTolflashOnTerminal(const std::vector<std::string>& arguments,
                              const std::string& workingDirectory) {
    std::vector<std::string> argv = {TOLFLASH_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<char*> pointers;
        for (std::string& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        if (chdir(workingDirectory.c_str()) == 0) {
            execv(pointers[0], pointers.data());
        }
        _exit(127);
    }
    ToolRun run;
    if (child < 0) {
        return run;
    }
    char buffer[4096];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
        run.sOut.append(buffer, static_cast<size_t>(got));
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = ExitCodeOf(status);
    return run;
}

}  // namespace cli_test
