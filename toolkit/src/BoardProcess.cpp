/*
 * Runs a program as a child process and gathers its output and its end without blocking on either
 * pipe. The constructor makes the pipes, forks and executes; the parent then calls Step
 * repeatedly, which alone reads the pipes into the text buffers and reaps a child once both output
 * pipes have closed. TakeLines cuts the buffered text into lines. With a start signal, two more
 * pipes are made: the child reports ready on one, and Start or CallOff answers on the other. A
 * descriptor member of -1 means closed or never made, and every method checks for it.
 */
#include "toolkit/BoardProcess.h"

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

namespace toolkit {
namespace {

// Most bytes kept of a process's output between two takings: a line longer than that is cut to its end.
constexpr size_t kMostBytes = 1 << 20;

// Reads what the descriptor holds; closes it (-1) at its end.
void Drain(int& descriptor, std::string& into, size_t most) {
    // Reads until the pipe is empty, so the descriptor must be non-blocking: on a blocking one the
    // loop would hang while the child is alive but silent.
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            into.append(buffer, static_cast<size_t>(count));
            if (into.size() > most) {
                // The oldest bytes go, so the newest output survives.
                into.erase(0, into.size() - most);
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A count of 0 means that every write end is closed. EAGAIN only means nothing more for
        // now, so the descriptor stays open for the next step.
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            close(descriptor);
            descriptor = -1;
        }
        return;
    }
}

// The child's descriptors: each source moved above the ones it is to become first, so that no dup2 takes
// away a source another still needs. -1: /dev/null.
void PlaceDescriptors(const std::vector<std::pair<int, int>>& places) {
    std::vector<std::pair<int, int>> moved;
    for (const auto& [source, target] : places) {
        const int from = source >= 0 ? source : open("/dev/null", O_RDWR);
        // Copies numbered 10 or higher lie clear of descriptors 0 to 2, and they close on exec, so
        // the program keeps only the targets.
        moved.emplace_back(fcntl(from, F_DUPFD_CLOEXEC, 10), target);
    }
    for (const auto& [source, target] : moved) {
        dup2(source, target);  // the copy is not closed on exec
    }
}

[[noreturn]] void StartChild(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::pair<int, int>>& places) {
#if defined(__linux__)
    // The kernel kills the child when its parent goes, even if the parent had no chance to clean
    // up. Linux ties this to the thread that forked, so that thread must outlive the child.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    PlaceDescriptors(places);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be written twice; 127 is the shell's code for a
    // command that cannot be run.
    _exit(127);
}

void MakePipe(int (&ends)[2]) {
    // Close-on-exec keeps these ends out of other children: one that inherited a write end would
    // hold off the end of file here after this child had ended.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
}

void CloseAll(std::initializer_list<int> descriptors) {
    for (const int descriptor : descriptors) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
}

}  // namespace

BoardProcess::BoardProcess(const std::string& program, const std::vector<std::string>& arguments,
                           bool startSignal) {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int ready[2] = {-1, -1};
    int go[2] = {-1, -1};
    try {
        MakePipe(out);
        MakePipe(err);
        if (startSignal) {
            MakePipe(ready);
            MakePipe(go);
        }
    } catch (...) {
        CloseAll({out[0], out[1], err[0], err[1], ready[0], ready[1], go[0], go[1]});
        throw;
    }
    m_child = fork();
    if (m_child == 0) {
        StartChild(program, arguments,
                   {{go[0], STDIN_FILENO},
                    {out[1], STDOUT_FILENO},
                    {err[1], STDERR_FILENO},
                    {ready[1], kReadyDescriptor}});
    }
    // The child's ends must go from the parent, since its own open write ends would keep the read
    // ends from ever reporting the end of file, and Step would never reap the child.
    CloseAll({out[1], err[1], ready[1], go[0]});
    m_out = out[0];
    m_err = err[0];
    m_ready = ready[0];
    m_go = go[1];
    if (m_child < 0) {
        CloseAll({m_out, m_err, m_ready, m_go});
        m_out = m_err = m_ready = m_go = -1;
        throw std::runtime_error(std::string("cannot start a process: ") + std::strerror(errno));
    }
    for (const int descriptor : {m_out, m_err, m_ready}) {
        if (descriptor >= 0) {
            // Only the parent's read ends change; the child's write ends stay blocking, so it
            // waits when a pipe is full.
            fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
        }
    }
}

void BoardProcess::Start() {
    if (m_go >= 0) {
        const char word = kGoByte;
        const ssize_t written = write(m_go, &word, 1);
        (void)written;  // a process that has ended meanwhile ends the run's wait for it anyway
    }
    // The byte is the whole message, so the pipe is closed after it and a second Start does
    // nothing.
    CallOff();
}

// Without a preceding byte, closing the pipe gives a child that reads it the end of file instead
// of the go.
void BoardProcess::CallOff() {
    CloseAll({m_go});
    m_go = -1;
}

// Kills and reaps a child that is still running, so that no zombie is left. One already reaped is
// skipped, as its process id may by then belong to another process.
BoardProcess::~BoardProcess() {
    CloseAll({m_out, m_err, m_ready, m_go});
    if (!m_bEnded && m_child > 0) {
        kill(m_child, SIGKILL);
        int status = 0;
        while (waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void BoardProcess::Stop() {
    // Once: a second request ends the tool at once, without the clean end of its operation.
    if (!m_bEnded && !m_bStopped) {
        m_bStopped = true;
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
    // A normal end gives the program's own code, a signal 128 plus its number (SIGKILL, 9, gives
    // 137), and a failed wait 127.
    m_iExitCode = ended < 0 ? 127 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Hands over the complete lines and removes them from the buffer. From "a\nb\nc" it returns "a"
// and "b" and keeps "c" until its newline arrives or the process has ended.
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
        for (const int descriptor : {process->m_out, process->m_err, process->m_ready}) {
            if (descriptor >= 0) {
                watched.push_back({descriptor, POLLIN, 0});
            }
        }
    }
    // With no descriptor left to watch, the step returns without waiting. The result of poll is
    // not needed: the reads below do not block and simply find nothing.
    if (!watched.empty()) {
        poll(watched.data(), watched.size(), milliseconds);
    }
    for (BoardProcess* process : processes) {
        if (process->m_ready >= 0) {
            char byte = 0;
            const ssize_t count = read(process->m_ready, &byte, 1);
            // A byte or the end of file settles readiness for good, and a child that closes the
            // pipe without the byte is not ready. EAGAIN and EINTR leave the question to the next
            // step.
            if (count == 1 || (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))) {
                process->m_bReady = count == 1 && byte == kReadyByte;
                close(process->m_ready);
                process->m_ready = -1;
            }
        }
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

}  // namespace toolkit
