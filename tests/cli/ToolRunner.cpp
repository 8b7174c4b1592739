#include "ToolRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// Replaces the child process by tolflash in `workingDirectory`.
[[noreturn]] void ExecTolflash(const std::vector<std::string>& arguments,
                               const std::string& workingDirectory) {
    std::vector<std::string> argv = {TOLFLASH_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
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
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ExecTolflash(arguments, workingDirectory);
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

ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                         size_t stallAfter) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        return;
    }
    if (stallAfter != 0) {
        // The pipe is filled up to `stallAfter` bytes short of its capacity.
        const int capacity = fcntl(out[1], F_SETPIPE_SZ, 4096);
        m_ullFiller = capacity > 0 && static_cast<size_t>(capacity) > stallAfter ? capacity - stallAfter : 0;
        const std::string filler(m_ullFiller, '#');
        if (write(out[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) {
            m_ullFiller = 0;
        }
    }
    m_child = fork();
    if (m_child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        ExecTolflash(arguments, workingDirectory);
    }
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
}

ToolProcess::~ToolProcess() {
    if (m_child > 0) {
        kill(m_child, SIGKILL);
        Finish();
    }
}

void ToolProcess::DropFiller() {
    while (m_run.sOut.size() < m_ullFiller && ReadSome()) {
    }
    m_run.sOut.erase(0, std::min(m_ullFiller, m_run.sOut.size()));
    m_ullFiller = 0;
}

bool ToolProcess::ReadSome() {
    pollfd pipes[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (m_out < 0 && m_err < 0) {
        return false;
    }
    poll(pipes, 2, 1000);
    std::string* targets[2] = {&m_run.sOut, &m_run.sErr};
    int* descriptors[2] = {&m_out, &m_err};
    for (int i = 0; i < 2; ++i) {
        if (*descriptors[i] < 0 || (pipes[i].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(*descriptors[i], buffer, sizeof buffer);
        if (got <= 0) {
            close(*descriptors[i]);
            *descriptors[i] = -1;
        } else {
            targets[i]->append(buffer, static_cast<size_t>(got));
        }
    }
    return true;
}

bool ToolProcess::WaitForOutput(const std::string& text) {
    DropFiller();
    while (m_run.sOut.find(text) == std::string::npos && m_run.sErr.find(text) == std::string::npos) {
        if (!ReadSome()) {
            return false;
        }
    }
    return true;
}

bool ToolProcess::WaitForUnreadOutput(size_t bytes) {
    for (;;) {
        int unread = 0;
        if (ioctl(m_out, FIONREAD, &unread) == 0 && static_cast<size_t>(unread) >= m_ullFiller + bytes) {
            return true;
        }
        siginfo_t ended = {};
        if (m_child <= 0 ||
            waitid(P_PID, static_cast<id_t>(m_child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0) {
            return false;
        }
        usleep(1000);
    }
}

void ToolProcess::Signal(int signal) {
    if (m_child > 0) {
        kill(m_child, signal);
    }
}

ToolRun ToolProcess::Finish() {
    // A run that hangs is ended, so that the test fails instead of waiting for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (ReadSome()) {
        if (std::chrono::steady_clock::now() > deadline && m_child > 0) {
            kill(m_child, SIGKILL);
        }
    }
    DropFiller();
    if (m_child > 0) {
        int status = 0;
        waitpid(m_child, &status, 0);
        m_run.exitCode = ExitCodeOf(status);
        m_child = -1;
    }
    return m_run;
}

}  // namespace cli_test
