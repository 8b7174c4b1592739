#include "BoardProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tolflash {
namespace {

// Most bytes kept of a process's output between two takings: a line longer than that is cut to its end.
constexpr size_t kMostBytes = 1 << 20;

// Reads what the descriptor holds; closes it (-1) at its end.
void Drain(int& descriptor, std::string& into, size_t most) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            into.append(buffer, static_cast<size_t>(count));
            if (into.size() > most) {
                into.erase(0, into.size() - most);
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            close(descriptor);
            descriptor = -1;
        }
        return;
    }
}

[[noreturn]] void StartChild(const std::string& program, const std::vector<std::string>& arguments, int out,
                             int err) {
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    const int input = open("/dev/null", O_RDONLY);
    if (input >= 0) {
        dup2(input, STDIN_FILENO);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

BoardProcess::BoardProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    m_child = fork();
    if (m_child == 0) {
        close(out[0]);
        close(err[0]);
        StartChild(program, arguments, out[1], err[1]);
    }
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
    if (m_child < 0) {
        close(m_out);
        close(m_err);
        throw std::runtime_error(std::string("cannot start a process: ") + std::strerror(errno));
    }
    for (const int descriptor : {m_out, m_err}) {
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    }
}

BoardProcess::~BoardProcess() {
    for (const int descriptor : {m_out, m_err}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
    if (!m_bEnded && m_child > 0) {
        kill(m_child, SIGKILL);
        int status = 0;
        while (waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void BoardProcess::Stop() {
    if (!m_bEnded) {
        kill(m_child, SIGTERM);
    }
}

void BoardProcess::Reap() {
    int status = 0;
    pid_t ended = -1;
    do {
        ended = waitpid(m_child, &status, 0);
    } while (ended < 0 && errno == EINTR);
    m_bEnded = true;
    m_iExitCode = ended < 0 ? 127 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> BoardProcess::TakeLines(bool error) {
    std::string& text = error ? m_sErr : m_sOut;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    text.erase(0, start);
    if (m_bEnded && !text.empty()) {
        lines.push_back(std::move(text));
        text.clear();
    }
    return lines;
}

void BoardProcess::Step(const std::vector<BoardProcess*>& processes, int milliseconds) {
    std::vector<pollfd> watched;
    for (const BoardProcess* process : processes) {
        for (const int descriptor : {process->m_out, process->m_err}) {
            if (descriptor >= 0) {
                watched.push_back({descriptor, POLLIN, 0});
            }
        }
    }
    if (!watched.empty()) {
        poll(watched.data(), watched.size(), milliseconds);
    }
    for (BoardProcess* process : processes) {
        if (process->m_out >= 0) {
            Drain(process->m_out, process->m_sOut, kMostBytes);
        }
        if (process->m_err >= 0) {
            Drain(process->m_err, process->m_sErr, kMostBytes);
        }
        // Both pipes closed: the process has ended or closed them on its way out, so the wait is short.
        if (!process->m_bEnded && process->m_out < 0 && process->m_err < 0) {
            process->Reap();
        }
    }
}

}  // namespace tolflash
