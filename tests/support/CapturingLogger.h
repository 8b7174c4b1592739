// Installs itself as the trace logger for its lifetime and keeps every line as "<level>: <text>".
#pragma once

#include <string>
#include <vector>

#include "qx_logger/Logging.h"

namespace test_support {

class CapturingLogger : public Logging::FormattingLogger {
  public:
    // The destructor clears the instance and does not bring back an earlier one, so two capturers
    // must not overlap: the first to go would uninstall the other.
    CapturingLogger() { Logging::LoggerFactory::SetInstance(this); }
    ~CapturingLogger() override { Logging::LoggerFactory::SetInstance(nullptr); }
    CapturingLogger(const CapturingLogger&) = delete;
    CapturingLogger& operator=(const CapturingLogger&) = delete;

    const std::vector<std::string>& Lines() const { return m_lines; }
    bool Contains(const std::string& line) const;

  protected:
    // The level is stored as a decimal number, so level 2 with "done" becomes "2: done".
    void Write(int level, const std::string& line) override {
        m_lines.push_back(std::to_string(level) + ": " + line);
    }

  private:
    std::vector<std::string> m_lines;
};

// Compares whole lines, level prefix included: "done" does not match a captured "2: done".
inline bool CapturingLogger::Contains(const std::string& line) const {
    for (const std::string& captured : m_lines) {
        if (captured == line) {
            return true;
        }
    }
    return false;
}

}  // namespace test_support
