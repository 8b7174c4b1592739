/*
 * Runs the CLI11 parse and turns its exception into a value: nothing when parsing succeeded,
 * otherwise the text to print with exit code 0 (a help request) or kUsageError, whichever nonzero
 * code CLI11 gave.
 */
#include "toolkit/ArgumentParsing.h"

#include <sstream>

#include "toolkit/ToolError.h"

namespace toolkit {

std::optional<ParseStop> ParseArguments(CLI::App& app, int argc, const char* const* argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = app.exit(error, out, err);
        return ParseStop{code == 0 ? 0 : static_cast<int>(ExitCode::kUsageError),
                         code == 0 ? out.str() : err.str()};
    }
    return std::nullopt;
}

}  // namespace toolkit
