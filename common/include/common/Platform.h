// The one place that knows the platform's directory separator.
#pragma once

#include <string>

#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// `piece` followed by the separator, for composing directory texts that end in a separator.
inline std::string DirectoryPiece(const std::string& piece) {
    return piece + kPathSeparator;
}
