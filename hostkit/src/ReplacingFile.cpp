#include "hostkit/ReplacingFile.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace hostkit {
namespace {

// Beside the file, so that the rename stays within one file system; unique within and across processes.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return path + ".tmp-" + std::to_string(stamp) + "-" + std::to_string(counter++);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path)
    : m_sPath(std::move(path)), m_sTemporary(TemporaryName(m_sPath)) {
    m_stream.open(m_sTemporary, std::ios::binary | std::ios::trunc);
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

void ReplacingFile::Commit() {
    m_stream.flush();
    const bool written = static_cast<bool>(m_stream);
    m_stream.close();
    if (!written || m_stream.fail()) {
        throw std::runtime_error("cannot write " + m_sPath);
    }
    std::error_code error;
    std::filesystem::rename(m_sTemporary, m_sPath, error);
    if (error) {
        throw std::runtime_error("cannot replace " + m_sPath + " (" + error.message() + ")");
    }
    m_bCommitted = true;
}

}  // namespace hostkit
