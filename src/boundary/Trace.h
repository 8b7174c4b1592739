// Trace lines of the device. Nothing is formatted unless the logging facility reports tracing as enabled.
#pragma once

#include "qx_logger/Logging.h"

enum TraceLevel { kTraceInfo = 1, kTraceEntry = 2, kTraceExit = 3 };

#define TOLVARIC_TRACE(level, ...)                                                                  \
    do {                                                                                            \
        if (Logging::LoggerFactory::IsCurrentInstanceEnabled()) {                                   \
            Logging::LoggerFactory::Instance().Log(0, 11, 3, static_cast<int>(level), __VA_ARGS__); \
        }                                                                                           \
    } while (0)
