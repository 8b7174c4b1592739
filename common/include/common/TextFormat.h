#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#if defined(__GNUC__)
#define TOLVARIC_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define TOLVARIC_PRINTF(fmt, args)
#endif

// vprintf-style formatting of `args` into a std::string; `args` is consumed.
inline std::string FormatTextList(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        std::vsnprintf(&text[0], text.size() + 1, format, args);
    }
    return text;
}

// printf-style formatting into a std::string, for the user texts that the library composes.
inline std::string FormatText(const char* format, ...) TOLVARIC_PRINTF(1, 2);

inline std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextList(format, args);
    va_end(args);
    return text;
}
