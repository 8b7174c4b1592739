#include <atomic>
#include <cstdlib>
#include <memory>

#include "FileLogger.h"
#include "qx_logger/Logging.h"

namespace Logging {
namespace {

std::atomic<ILogger*>& InstalledLogger() {
    static std::atomic<ILogger*> logger{nullptr};
    return logger;
}

// The logger named by TOLVARIC_TRACE, made on first use; null when the variable is unset or empty.
ILogger* EnvironmentLogger() {
    static const std::unique_ptr<ILogger> logger = []() -> std::unique_ptr<ILogger> {
        const char* path = std::getenv("TOLVARIC_TRACE");
        if (path == nullptr || *path == '\0') {
            return nullptr;
        }
        return std::make_unique<FileLogger>(path);
    }();
    return logger.get();
}

ILogger* CurrentLogger() {
    ILogger* installed = InstalledLogger().load();
    return installed != nullptr ? installed : EnvironmentLogger();
}

// Stands in when Instance() is called while tracing is off: it drops every line.
class NullLogger : public FormattingLogger {
  protected:
    void Write(int, const std::string&) override {}
};

}  // namespace

bool LoggerFactory::IsCurrentInstanceEnabled() {
    return CurrentLogger() != nullptr;
}

ILogger& LoggerFactory::Instance() {
    static NullLogger nullLogger;
    ILogger* logger = CurrentLogger();
    return logger != nullptr ? *logger : nullLogger;
}

void LoggerFactory::SetInstance(ILogger* logger) {
    InstalledLogger().store(logger);
}

}  // namespace Logging
