#include "hostkit/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "DescriptorBuffer.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hostkit {
namespace {

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

// Beside the file, so that the rename stays within one file system; unique within and across processes.
std::string TemporaryName(const std::string& path) {
    // The counter separates two names made within the same clock tick.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return path + ".tmp-" + std::to_string(stamp) + "-" + std::to_string(counter++);
}

// Creates `path` with `size` bytes of room; false where the platform or the file system cannot.
bool CreateWithRoom(const std::string& path, uint64_t size) {
#if defined(_WIN32)
    static_cast<void>(path);
    static_cast<void>(size);
    return false;
#else
    // O_EXCL makes the call fail on an existing file instead of taking it over.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return false;
    }
    // posix_fallocate returns its error number directly. On failure the empty file may remain, and
    // the constructor then reopens it with trunc.
    const bool reserved = posix_fallocate(descriptor, 0, static_cast<off_t>(size)) == 0;
    close(descriptor);
    return reserved;
#endif
}

// The file a chain of symbolic links leads to (`path` itself when it is no link), whether it exists or not.
std::string LinkTarget(const std::string& path) {
    std::filesystem::path at = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            return at.string();
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) {
            throw std::runtime_error("cannot read the link " + at.string() + " (" + error.message() + ")");
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    throw std::runtime_error("cannot write " + path + ": too many levels of symbolic links");
}

// Whether `path` names the very file this process's standard output writes to (/dev/stdout, or the file
// the shell redirected it to).
bool IsStandardOutputFile(const std::string& path) {
#if defined(_WIN32)
    static_cast<void>(path);
    return false;
#else
    struct stat named {};
    struct stat output {};
    return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
           named.st_dev == output.st_dev && named.st_ino == output.st_ino;
#endif
}

// Opens a FIFO or a device for writing without waiting: a FIFO that no process reads is refused at once.
int OpenForWriting(const std::string& path, std::filesystem::file_type type) {
#if defined(_WIN32)
    const int descriptor = _open(path.c_str(), _O_WRONLY | _O_BINARY);
#else
    const int descriptor = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
    if (descriptor < 0) {
        const int cause = errno;
        throw std::runtime_error("cannot write " + path + " (" +
                                 (type == std::filesystem::file_type::fifo && cause == ENXIO
                                      ? std::string("no process reads it")
                                      : std::strerror(cause)) +
                                 ")");
    }
#if !defined(_WIN32)
    // The writes wait as a writer of a pipe or a device does.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
#endif
    return descriptor;
}

#if defined(_WIN32)
// Windows has no handle on a directory for this; it commits a rename with the file's metadata.
constexpr bool kSyncsDirectories = false;
int OpenForSync(const std::string& path, bool) {
    return _open(path.c_str(), _O_RDWR | _O_BINARY);
}
int SyncDescriptor(int descriptor) {
    return _commit(descriptor);
}
void CloseDescriptor(int descriptor) {
    _close(descriptor);
}
#else
constexpr bool kSyncsDirectories = true;
int OpenForSync(const std::string& path, bool directory) {
    return open(path.c_str(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
}
int SyncDescriptor(int descriptor) {
    return fsync(descriptor);
}
void CloseDescriptor(int descriptor) {
    close(descriptor);
}
#endif

// Has the file system write out what it holds of `path`: a file, or a directory (whose contents are its
// entries); false when it cannot.
bool SyncToDisk(const std::string& path, bool directory) {
    if (directory && !kSyncsDirectories) {
        return true;
    }
    const int descriptor = OpenForSync(path, directory);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = SyncDescriptor(descriptor) == 0;
    CloseDescriptor(descriptor);
    return synced;
}

}  // namespace

bool IsStandardOutput(const std::string& path) {
    return path == kStandardOutputName || IsStandardOutputFile(path);
}

ReplacingFile::ReplacingFile(std::string path, uint64_t expectedSize) : m_sPath(std::move(path)) {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(m_sPath, error).type();
    if (type == std::filesystem::file_type::none) {
        throw std::runtime_error("cannot write " + m_sPath + " (" + error.message() + ")");
    }
    if (type == std::filesystem::file_type::directory) {
        throw std::runtime_error("cannot write " + m_sPath + ": it is a directory");
    }
    if (type != std::filesystem::file_type::not_found && IsStandardOutputFile(m_sPath)) {
        m_way = Way::kStandardOutput;
        m_pStream = &std::cout;
    } else if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::not_found) {
        OpenReplacement(expectedSize);
    } else {
        OpenInPlace(type);
    }
}

ReplacingFile::ReplacingFile(StandardOutputTag)
    : m_sPath("standard output"), m_way(Way::kStandardOutput), m_pStream(&std::cout) {}

void ReplacingFile::OpenReplacement(uint64_t expectedSize) {
    m_sTarget = LinkTarget(m_sPath);
    m_sTemporary = TemporaryName(m_sTarget);
    if (expectedSize != 0 && CreateWithRoom(m_sTemporary, expectedSize)) {
        m_ullReserved = expectedSize;
        m_file.open(m_sTemporary, std::ios::binary | std::ios::in | std::ios::out);
    } else {
        m_file.open(m_sTemporary, std::ios::binary | std::ios::trunc);
    }
    if (!m_file) {
        throw std::runtime_error("cannot create a file beside " + m_sTarget);
    }
    m_pStream = &m_file;
}

void ReplacingFile::OpenInPlace(std::filesystem::file_type type) {
    m_way = Way::kInPlace;
    m_pInPlaceBuffer = std::make_unique<DescriptorBuffer>(OpenForWriting(m_sPath, type));
    m_pInPlaceStream = std::make_unique<std::ostream>(m_pInPlaceBuffer.get());
    m_pStream = m_pInPlaceStream.get();
}

ReplacingFile::~ReplacingFile() {
    if (m_way == Way::kReplaced && !m_bCommitted) {
        m_file.close();
        std::error_code ignored;
        std::filesystem::remove(m_sTemporary, ignored);
    }
}

void ReplacingFile::Commit(Durability durability) {
    switch (m_way) {
        case Way::kReplaced:
            CommitReplacement(durability);
            break;
        case Way::kInPlace:
            if (!m_pInPlaceStream->flush() || !m_pInPlaceBuffer->Close()) {
                throw std::runtime_error("cannot write " + m_sPath);
            }
            break;
        case Way::kStandardOutput:
            if (!std::cout.flush()) {
                throw std::runtime_error("cannot write " + m_sPath);
            }
            break;
    }
    m_bCommitted = true;
}

void ReplacingFile::CommitReplacement(Durability durability) {
    m_file.flush();
    const std::streamoff size = m_file.tellp();
    const bool written = static_cast<bool>(m_file);
    m_file.close();
    if (!written || m_file.fail()) {
        throw std::runtime_error("cannot write " + m_sPath);
    }
    std::error_code error;
    // Room that was not written is cut off again.
    if (size >= 0 && static_cast<uint64_t>(size) < m_ullReserved) {
        std::filesystem::resize_file(m_sTemporary, static_cast<uintmax_t>(size), error);
        if (error) {
            throw std::runtime_error("cannot write " + m_sPath + " (" + error.message() + ")");
        }
    }
    const bool onDisk = durability == Durability::kOnDisk;
    if (onDisk && !SyncToDisk(m_sTemporary, false)) {
        throw std::runtime_error("cannot write " + m_sPath + " out to the disk");
    }
    std::filesystem::rename(m_sTemporary, m_sTarget, error);
    if (error) {
        throw std::runtime_error("cannot replace " + m_sTarget + " (" + error.message() + ")");
    }
    const std::filesystem::path directory = std::filesystem::path(m_sTarget).parent_path();
    if (onDisk && !SyncToDisk(directory.empty() ? "." : directory.string(), true)) {
        throw std::runtime_error("cannot write the name of " + m_sPath + " out to the disk");
    }
}

}  // namespace hostkit
