// --trace FILE: the plug-in's trace lines appended to a file, through a logger that the host installs in the
// process-wide logging library for as long as it lives.
#pragma once

#include <fstream>
#include <string>

#include "qx_logger/Logging.h"

namespace flashkit {

class TraceFile : public Logging::FormattingLogger {
  public:
    // Throws an input error when the file cannot be opened for appending.
    explicit TraceFile(const std::string& path);
    ~TraceFile() override;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

  protected:
    void Write(int level, const std::string& line) override;

  private:
    std::ofstream m_file;
};

}  // namespace flashkit
