#include "toolkit/StateLock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>
#include <boost/filesystem.hpp>
#include <chrono>
#include <thread>

#include "toolkit/Interruption.h"
#include "toolkit/ToolError.h"

namespace toolkit {
namespace {

constexpr auto kWaitStep = std::chrono::milliseconds(20);

constexpr size_t kMostRecordBytes = 64;
constexpr const char* kUnknownRun = "another run of tolflash or tolsim";

ToolError Busy(const std::string& stateFile, const std::string& otherRun) {
    return InputError(stateFile + ": " + otherRun +
                      " is using this state file; wait for it to end, or give --wait");
}

// The holder a lock file's record names, "tolsim (process 1234)"; kUnknownRun for a record that is not
// "NAME PID" (none yet, or a file of an older build).
std::string RunOfRecord(const std::string& record) {
    const size_t space = record.find(' ');
    const size_t end = record.find('\n');
    if (space == 0 || space == std::string::npos || end == std::string::npos || end <= space + 1) {
        return kUnknownRun;
    }
    const std::string name = record.substr(0, space);
    const std::string process = record.substr(space + 1, end - space - 1);
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!std::all_of(name.begin(), name.end(), lower) ||
        !std::all_of(process.begin(), process.end(), digit)) {
        return kUnknownRun;
    }
    return name + " (process " + process + ")";
}

ToolError Interrupted() {
    return ToolError(ExitCode::kInterrupted, kInterruptedText);
}

void MakeDirectoryOf(const std::string& path) {
    const boost::filesystem::path directory = boost::filesystem::path(path).parent_path();
    boost::system::error_code error;
    if (!directory.empty()) {
        boost::filesystem::create_directories(directory, error);
    }
}

}  // namespace

#if defined(_WIN32)

// Windows locks the bytes of the file against reading too, so no record is kept and the holder is not named.
StateLock::StateLock(const std::string& stateFile, const std::string&, bool wait,
                     const std::function<void(const std::string&)>& onWait) {
    MakeDirectoryOf(stateFile);
    const std::string path = stateFile + ".lock";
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
        CloseHandle(m_handle);
        throw Busy(stateFile, kUnknownRun);
    }
    onWait(kUnknownRun);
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

namespace {

std::string OtherRun(int descriptor) {
    char record[kMostRecordBytes];
    const ssize_t length = pread(descriptor, record, sizeof record, 0);
    return RunOfRecord(length > 0 ? std::string(record, static_cast<size_t>(length)) : "");
}

// The record is written once the lock is held; a run that reads it before then names no holder.
void WriteRecord(int descriptor, const std::string& holder) {
    const std::string record = holder + " " + std::to_string(getpid()) + "\n";
    if (ftruncate(descriptor, 0) == 0) {
        [[maybe_unused]] const ssize_t written = pwrite(descriptor, record.data(), record.size(), 0);
    }
}

}  // namespace

StateLock::StateLock(const std::string& stateFile, const std::string& holder, bool wait,
                     const std::function<void(const std::string&)>& onWait) {
    MakeDirectoryOf(stateFile);
    const std::string path = stateFile + ".lock";
    m_descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_descriptor < 0) {
        throw InputError(path + ": cannot open the lock file of the state file (" + std::strerror(errno) +
                         ")");
    }
    if (flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
        WriteRecord(m_descriptor, holder);
        return;
    }
    const int failure = errno;
    const std::string otherRun = OtherRun(m_descriptor);
    if (failure != EWOULDBLOCK || !wait) {
        close(m_descriptor);
        throw Busy(stateFile, otherRun);
    }
    onWait(otherRun);
    // Polled, so that an interruption however late ends the wait.
    while (flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || InterruptionRequested()) {
            const bool interrupted = InterruptionRequested();
            close(m_descriptor);
            throw interrupted ? Interrupted() : Busy(stateFile, otherRun);
        }
        std::this_thread::sleep_for(kWaitStep);
    }
    WriteRecord(m_descriptor, holder);
}

StateLock::~StateLock() {
    if (m_descriptor >= 0) {
        // The record goes with the lock, so that it never names a run that has ended.
        [[maybe_unused]] const int truncated = ftruncate(m_descriptor, 0);
        close(m_descriptor);
    }
}

#endif

}  // namespace toolkit
