/*
 * Runs a program as a child process, collects its output and error text through two pipes, and
 * lets a test wait for text, send signals and fetch the exit code. ReadSome alone takes data from
 * the pipes into m_end; the waits for text and Finish loop over it. Filler written before the fork
 * can leave the output pipe almost full, so that the child stalls in a write until DropFiller or
 * another read makes room. Finish reaps the child and sets m_child to -1, which turns later
 * signals into no-ops.
 */
#include "BackgroundProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace test_support {
namespace {

// A run that hangs is ended, so that the test fails instead of waiting for ever.
constexpr auto kLongestRun = std::chrono::minutes(2);

}  // namespace

// A child ended by a signal gives 128 plus its number, as in a shell: SIGKILL (9) becomes 137.
int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ReplaceProcess(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingDirectory) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        // The pointers lead into argv's strings, so argv must be complete before the first is
        // taken.
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    if (workingDirectory.empty() || chdir(workingDirectory.c_str()) == 0) {
        execvp(pointers[0], pointers.data());
    }
    // Reached only when chdir or execvp failed. _exit skips the exit handlers and stdio buffers
    // copied from the parent.
    _exit(127);
}

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& arguments,
                                     const std::string& workingDirectory, size_t stallAfter) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        return;
    }
    if (stallAfter != 0) {
        // The pipe is filled up to `stallAfter` bytes short of its capacity.
        const int capacity = fcntl(out[1], F_SETPIPE_SZ, 4096);
        // With a capacity of 4096 and stallAfter 100 the filler has 3996 bytes. It goes in before
        // the fork, so it precedes all of the child's output.
        m_uiFiller = capacity > 0 && static_cast<size_t>(capacity) > stallAfter ? capacity - stallAfter : 0;
        const std::string filler(m_uiFiller, '#');
        if (write(out[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) {
            m_uiFiller = 0;
        }
    }
    m_child = fork();
    if (m_child == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        ReplaceProcess(program, arguments, workingDirectory);
    }
    // While the parent held a write end, its reads would never see the end of the output.
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
}

BackgroundProcess::~BackgroundProcess() {
    if (m_child > 0) {
        kill(m_child, SIGKILL);
        Finish();
    }
}

// Also frees a stalled child. With m_uiFiller at 0, further calls do nothing.
void BackgroundProcess::DropFiller() {
    while (m_end.sOut.size() < m_uiFiller && ReadSome()) {
    }
    m_end.sOut.erase(0, std::min(m_uiFiller, m_end.sOut.size()));
    m_uiFiller = 0;
}

// Returns false only once both pipes are closed; true may also mean that a second passed without
// data, which lets callers check their deadline.
bool BackgroundProcess::ReadSome() {
    if (m_out < 0 && m_err < 0) {
        return false;
    }
    // poll skips negative descriptors, so a closed pipe needs no special case.
    pollfd pipes[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    poll(pipes, 2, 1000);
    std::string* targets[2] = {&m_end.sOut, &m_end.sErr};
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

bool BackgroundProcess::WaitForOutput(const std::string& text) {
    DropFiller();
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    while (m_end.sOut.find(text) == std::string::npos && m_end.sErr.find(text) == std::string::npos) {
        if (!ReadSome() || std::chrono::steady_clock::now() > deadline) {
            return false;
        }
    }
    return true;
}

std::string BackgroundProcess::WaitForLine(const std::string& text) {
    DropFiller();
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    for (;;) {
        const size_t found = m_end.sOut.find(text);
        // A line counts only once its newline has arrived. In "a\nport 80\n" the text "port" gives
        // "port 80".
        const size_t end = found == std::string::npos ? found : m_end.sOut.find('\n', found);
        if (end != std::string::npos) {
            const size_t start = m_end.sOut.rfind('\n', found);
            const size_t first = start == std::string::npos ? 0 : start + 1;
            return m_end.sOut.substr(first, end - first);
        }
        if (!ReadSome() || std::chrono::steady_clock::now() > deadline) {
            return "";
        }
    }
}

bool BackgroundProcess::WaitForUnreadOutput(size_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    for (;;) {
        int unread = 0;
        // FIONREAD counts the bytes without taking them, so the child stays stalled.
        if (ioctl(m_out, FIONREAD, &unread) == 0 && static_cast<size_t>(unread) >= m_uiFiller + bytes) {
            return true;
        }
        // WNOWAIT leaves an ended child to be reaped by Finish; si_pid stays 0 while it runs.
        siginfo_t ended = {};
        if (m_child <= 0 ||
            waitid(P_PID, static_cast<id_t>(m_child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0 || std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        usleep(1000);
    }
}

void BackgroundProcess::Signal(int signal) {
    // kill with -1 would signal every process it may reach.
    if (m_child > 0) {
        kill(m_child, signal);
    }
}

ProcessEnd BackgroundProcess::Finish() {
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    // Reading comes before waitpid, since a child blocked on a full pipe would never end.
    while (ReadSome()) {
        if (std::chrono::steady_clock::now() > deadline && m_child > 0) {
            kill(m_child, SIGKILL);
        }
    }
    DropFiller();
    if (m_child > 0) {
        int status = 0;
        waitpid(m_child, &status, 0);
        m_end.exitCode = ExitCodeOf(status);
        m_child = -1;
    }
    return m_end;
}

}  // namespace test_support
