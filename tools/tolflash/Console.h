// tolflash's console: the progress console, which also keeps everything the plug-in said and every warning
// for the JSON result.
#pragma once

#include <string>
#include <vector>

#include "flashkit/ProgressConsole.h"
#include "flashkit/QuantityText.h"

namespace tolflash {

using flashkit::ByteText;
using flashkit::ChooseConsoleMode;
using flashkit::ConsoleMode;
using flashkit::CountText;

class Console : public flashkit::ProgressConsole {
  public:
    using ProgressConsole::ProgressConsole;

    // Everything the plug-in said, for the JSON result.
    const std::vector<std::string>& Messages() const { return m_vMessages; }
    const std::vector<std::string>& ReportedErrors() const { return m_vReportedErrors; }
    const std::vector<std::string>& Warnings() const { return m_vWarnings; }

    void Warning(const std::string& text) override;
    void OnMessage(const std::string& text) override;
    void OnReportedError(const std::string& text) override;

  private:
    std::vector<std::string> m_vMessages;
    std::vector<std::string> m_vReportedErrors;
    std::vector<std::string> m_vWarnings;
};

}  // namespace tolflash
