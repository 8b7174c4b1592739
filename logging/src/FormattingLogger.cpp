#include <cstdarg>
#include <cstdio>
#include <vector>

#include "qx_logger/Logging.h"

namespace Logging {

ILogger::~ILogger() = default;

void FormattingLogger::Log(int, int, int, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string line;
    if (size > 0) {
        std::vector<char> buffer(static_cast<size_t>(size) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        line.assign(buffer.data(), static_cast<size_t>(size));
    }
    va_end(args);
    Write(level, line);
}

}  // namespace Logging
