/*
 * The lock lives as long as an open handle or descriptor on the side file. Both platform versions
 * take the same steps: make the directory, open the file, try once without blocking, then fail or
 * poll. Closing releases the lock, and so does the end of the process, however it ends.
 */
#include "StateLock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <boost/filesystem.hpp>
#include <chrono>
#include <thread>

#include "Interruption.h"
#include "ToolError.h"

namespace tolflash {
namespace {

// Limits the polling to 50 tries a second, and delays the answer to an interruption by about one
// step.
constexpr auto kWaitStep = std::chrono::milliseconds(20);

ToolError Busy(const std::string& stateFile) {
    return InputError(stateFile +
                      ": another tolflash run is using this state file; wait for it to end, or give --wait");
}

ToolError Interrupted() {
    return ToolError(ExitCode::kInterrupted, kInterruptedText);
}

// A failure is dropped here because opening the lock file then fails and reports it. A bare file
// name has no parent and needs no directory.
void MakeDirectoryOf(const std::string& path) {
    const boost::filesystem::path directory = boost::filesystem::path(path).parent_path();
    boost::system::error_code error;
    if (!directory.empty()) {
        boost::filesystem::create_directories(directory, error);
    }
}

}  // namespace

#if defined(_WIN32)

StateLock::StateLock(const std::string& stateFile, bool wait, const std::function<void()>& onWait) {
    MakeDirectoryOf(stateFile);
    const std::string path = stateFile + ".lock";
    // Sharing lets a second run open the file too, so a conflict shows up at LockFileEx and not as
    // a failed open.
    m_handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        m_handle = nullptr;
        throw InputError(path + ": cannot open the lock file of the state file");
    }
    OVERLAPPED whole = {};
    if (LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole)) {
        return;
    }
    if (!wait) {
        // The destructor does not run when the constructor throws, so each failure after the open
        // closes the handle itself.
        CloseHandle(m_handle);
        throw Busy(stateFile);
    }
    onWait();
    // Polled, so that an interruption however late ends the wait.
    while (!LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                       &whole)) {
        if (InterruptionRequested()) {
            CloseHandle(m_handle);
            throw Interrupted();
        }
        std::this_thread::sleep_for(kWaitStep);
    }
}

StateLock::~StateLock() {
    if (m_handle != nullptr) {
        CloseHandle(m_handle);
    }
}

#else

StateLock::StateLock(const std::string& stateFile, bool wait, const std::function<void()>& onWait) {
    MakeDirectoryOf(stateFile);
    const std::string path = stateFile + ".lock";
    // Without O_CLOEXEC, a program started from this process would inherit the descriptor and
    // could keep the lock after this run closed it.
    m_descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_descriptor < 0) {
        throw InputError(path + ": cannot open the lock file of the state file (" + std::strerror(errno) +
                         ")");
    }
    if (flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
        return;
    }
    if (errno != EWOULDBLOCK || !wait) {
        close(m_descriptor);
        throw Busy(stateFile);
    }
    onWait();
    // Polled, so that an interruption however late ends the wait.
    while (flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        // EINTR by itself only means another try; the flag decides whether the user gave up.
        if ((errno != EWOULDBLOCK && errno != EINTR) || InterruptionRequested()) {
            const bool interrupted = InterruptionRequested();
            close(m_descriptor);
            throw interrupted ? Interrupted() : Busy(stateFile);
        }
        std::this_thread::sleep_for(kWaitStep);
    }
}

// The lock file stays on disk: unlinking it could let two runs lock different files under the same
// name.
StateLock::~StateLock() {
    if (m_descriptor >= 0) {
        close(m_descriptor);
    }
}

#endif

}  // namespace tolflash
