#include "flashkit/TraceFile.h"

#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::InputError;

TraceFile::TraceFile(const std::string& path) : m_file(path, std::ios::app) {
    if (!m_file) {
        throw InputError(path + ": cannot open the trace file");
    }
    Logging::LoggerFactory::SetInstance(this);
}

TraceFile::~TraceFile() {
    Logging::LoggerFactory::SetInstance(nullptr);
}

void TraceFile::Write(int level, const std::string& line) {
    m_file << '[' << level << "] " << line << '\n' << std::flush;
}

}  // namespace flashkit
