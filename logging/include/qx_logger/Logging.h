// Trace logging facility. The plug-in asks IsCurrentInstanceEnabled() before every trace line and formats
// nothing while it answers false. A host installs its own logger with SetInstance; without one, tracing is on
// when the environment variable TOLVARIC_TRACE names a file, to which every line is appended.
#pragma once

#include <string>

#if defined(_WIN32)
// QX_LOGGER_STATIC: the stand-in is linked into the plug-in and exports nothing.
#if defined(QX_LOGGER_STATIC)
#define QX_LOGGER_API
#elif defined(QX_LOGGER_BUILDING)
#define QX_LOGGER_API __declspec(dllexport)
#else
#define QX_LOGGER_API __declspec(dllimport)
#endif
#define QX_LOGGER_PRINTF(fmt, args)
#else
#define QX_LOGGER_API __attribute__((visibility("default")))
// Member functions count the implicit object as argument 1.
#define QX_LOGGER_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

namespace Logging {

class QX_LOGGER_API ILogger {
  public:
    // The first virtual operation. `source`, `category` and `flags` are fixed by the caller (0, 11, 3);
    // `level` is 1 (information), 2 (entry of an operation) or 3 (exit of an operation).
    virtual void Log(int source, int category, int flags, int level, const char* format, ...)
        QX_LOGGER_PRINTF(6, 7) = 0;
    virtual ~ILogger();
};

// A logger that formats each line and hands it to Write.
class QX_LOGGER_API FormattingLogger : public ILogger {
  public:
    void Log(int source, int category, int flags, int level, const char* format, ...) override
        QX_LOGGER_PRINTF(6, 7);

  protected:
    virtual void Write(int level, const std::string& line) = 0;
};

class QX_LOGGER_API LoggerFactory {
  public:
    static bool IsCurrentInstanceEnabled();
    static ILogger& Instance();
    // Installs a logger owned by the caller (null uninstalls it); it takes precedence over TOLVARIC_TRACE.
    static void SetInstance(ILogger* logger);
};

}  // namespace Logging
