#include "ProductionLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::InputError;

ProductionLog::ProductionLog(const std::string& path) : m_sPath(path) {
    m_descriptor = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (m_descriptor < 0) {
        throw InputError(path + ": cannot open the production log: " + std::strerror(errno));
    }
}

ProductionLog::~ProductionLog() {
    close(m_descriptor);
}

// One write: with O_APPEND the line lands whole at the end even when another station appends meanwhile. A
// write cut short (a full disk) is not continued, as its rest would no longer be one write.
void ProductionLog::Append(const std::string& line) {
    const std::string whole = line + '\n';
    ssize_t written = -1;
    do {
        written = write(m_descriptor, whole.data(), whole.size());
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(whole.size())) {
        throw InputError(m_sPath + ": cannot append to the production log: " +
                         (written < 0 ? std::strerror(errno) : "the disk took only part of the line"));
    }
    if (fsync(m_descriptor) != 0) {
        throw InputError(m_sPath + ": cannot sync the production log: " + std::strerror(errno));
    }
}

}  // namespace tolflash
