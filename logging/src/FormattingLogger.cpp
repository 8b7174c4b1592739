/*
 * Formats a log call's variadic arguments into one line, which Write receives with the level.
 */
#include <cstdarg>

#include "common/TextFormat.h"
#include "qx_logger/Logging.h"

namespace Logging {

ILogger::~ILogger() = default;

// The three unnamed integers are ignored.
void FormattingLogger::Log(int, int, int, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = FormatTextList(format, args);
    va_end(args);
    Write(level, line);
}

}  // namespace Logging
