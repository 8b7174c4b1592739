// The image readers' errors as the tools': a file that cannot be used is an input error (exit 3), a request
// that does not fit the file (a format its content contradicts, a raw binary without --base) a usage error
// (exit 2).
#pragma once

#include "image/ImageError.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::ExitCode;
using toolkit::ToolError;

inline ToolError ToolErrorOf(const image::ImageError& error) {
    return ToolError(error.GetKind() == image::ImageError::Kind::kBadRequest ? ExitCode::kUsageError
                                                                             : ExitCode::kInputError,
                     error.what());
}

// What `read` returns; its image errors thrown as the tools'.
template <typename Read>
auto ReadingImage(Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const image::ImageError& error) {
        throw ToolErrorOf(error);
    }
}

}  // namespace flashkit
