/*
 * Writes each line as its level in brackets followed by the text, such as "[2] text".
 */
#include "FileLogger.h"

#include <fstream>

namespace Logging {

FileLogger::FileLogger(std::string path) : m_sPath(std::move(path)) {}

void FileLogger::Write(int level, const std::string& line) {
    // Declared before the stream, so it is released only after the file is closed, and lines from
    // several threads stay whole.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::ofstream out(m_sPath, std::ios::app);
    out << '[' << level << "] " << line << '\n';
}

}  // namespace Logging
