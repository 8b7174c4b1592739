#pragma once

#include <mutex>
#include <string>

#include "qx_logger/Logging.h"

namespace Logging {

// Appends every line to one file, opening and closing it per line so that nothing is lost when the host dies.
class FileLogger : public FormattingLogger {
  public:
    explicit FileLogger(std::string path);

  protected:
    void Write(int level, const std::string& line) override;

  private:
    std::string m_sPath;
    std::mutex m_mutex;
};

}  // namespace Logging
