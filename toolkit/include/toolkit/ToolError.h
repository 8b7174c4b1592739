// Failures of the command-line host. Each carries the exit code that tells a script what kind of failure
// ended the run, and a message that names the file, address or option concerned.
#pragma once

#include <stdexcept>
#include <string>

namespace toolkit {

enum class ExitCode : int {
    kSuccess = 0,
    kTargetError = 1,         // the plug-in or the target failed an operation
    kUsageError = 2,          // the command line or the options file is wrong
    kInputError = 3,          // an image, plug-in, configuration tree, chip or state file that cannot be used
    kVerificationFailed = 4,  // flash contents differ from the image, are not blank, or profiles differ
    kInterrupted = 130,       // the user interrupted the run (SIGINT or SIGTERM), as a shell reports it
};

class ToolError : public std::runtime_error {
  public:
    ToolError(ExitCode code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    ExitCode Code() const { return m_code; }

  private:
    ExitCode m_code;
};

// An unusable input: an image, a chip, a plug-in, a tree or a state file.
inline ToolError InputError(const std::string& message) {
    return ToolError(ExitCode::kInputError, message);
}
inline ToolError UsageError(const std::string& message) {
    return ToolError(ExitCode::kUsageError, message);
}

}  // namespace toolkit
