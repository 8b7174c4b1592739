#include "hostkit/ReplacingFile.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace hostkit {
namespace {

// Beside the file, so that the rename stays within one file system; unique within and across processes.
std::string TemporaryName(const std::string& path) {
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
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return false;
    }
    const bool reserved = posix_fallocate(descriptor, 0, static_cast<off_t>(size)) == 0;
    close(descriptor);
    return reserved;
#endif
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

ReplacingFile::ReplacingFile(std::string path, uint64_t expectedSize)
    : m_sPath(std::move(path)), m_sTemporary(TemporaryName(m_sPath)) {
    if (expectedSize != 0 && CreateWithRoom(m_sTemporary, expectedSize)) {
        m_ullReserved = expectedSize;
        m_stream.open(m_sTemporary, std::ios::binary | std::ios::in | std::ios::out);
    } else {
        m_stream.open(m_sTemporary, std::ios::binary | std::ios::trunc);
    }
    if (!m_stream) {
        throw std::runtime_error("cannot create a file beside " + m_sPath);
    }
}

ReplacingFile::~ReplacingFile() {
    if (!m_bCommitted) {
        m_stream.close();
        std::error_code ignored;
        std::filesystem::remove(m_sTemporary, ignored);
    }
}

void ReplacingFile::Commit(Durability durability) {
    m_stream.flush();
    const std::streamoff size = m_stream.tellp();
    const bool written = static_cast<bool>(m_stream);
    m_stream.close();
    if (!written || m_stream.fail()) {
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
    std::filesystem::rename(m_sTemporary, m_sPath, error);
    if (error) {
        throw std::runtime_error("cannot replace " + m_sPath + " (" + error.message() + ")");
    }
    m_bCommitted = true;
    const std::filesystem::path directory = std::filesystem::path(m_sPath).parent_path();
    if (onDisk && !SyncToDisk(directory.empty() ? "." : directory.string(), true)) {
        throw std::runtime_error("cannot write the name of " + m_sPath + " out to the disk");
    }
}

}  // namespace hostkit
