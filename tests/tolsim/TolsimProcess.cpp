#include "TolsimProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace tolsim_test {
namespace {

constexpr const char* kListening = "listening on ";
// A run that hangs is ended, so that the test fails instead of waiting for ever.
constexpr auto kLongestRun = std::chrono::minutes(2);

int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TolsimProcess::TolsimProcess(const std::vector<std::string>& arguments) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        return;
    }
    std::vector<std::string> argv = {TOLSIM_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    m_child = fork();
    if (m_child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
}

TolsimProcess::~TolsimProcess() {
    if (m_child > 0) {
        kill(m_child, SIGKILL);
        Finish();
    }
}

bool TolsimProcess::ReadSome() {
    if (m_out < 0 && m_err < 0) {
        return false;
    }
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

uint16_t TolsimProcess::Port() {
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    size_t found = std::string::npos;
    while ((found = m_end.sOut.find(kListening)) == std::string::npos ||
           m_end.sOut.find('\n', found) == std::string::npos) {
        if (!ReadSome() || std::chrono::steady_clock::now() > deadline) {
            return 0;
        }
    }
    const std::string line = m_end.sOut.substr(found, m_end.sOut.find('\n', found) - found);
    return static_cast<uint16_t>(std::stoul(line.substr(line.rfind(':') + 1)));
}

void TolsimProcess::Signal(int signal) {
    if (m_child > 0) {
        kill(m_child, signal);
    }
}

ProcessEnd TolsimProcess::Finish() {
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    while (ReadSome()) {
        if (std::chrono::steady_clock::now() > deadline && m_child > 0) {
            kill(m_child, SIGKILL);
        }
    }
    if (m_child > 0) {
        int status = 0;
        waitpid(m_child, &status, 0);
        m_end.exitCode = ExitCodeOf(status);
        m_child = -1;
    }
    return m_end;
}

ProcessEnd RunTolsim(const std::vector<std::string>& arguments) {
    return TolsimProcess(arguments).Finish();
}

}  // namespace tolsim_test
