/*
 * Keeps each warning, message and reported error as Presented returns it, then passes the
 * unaltered text on to ProgressConsole.
 */
#include "Console.h"

namespace tolflash {

void Console::Warning(const std::string& text) {
    m_vWarnings.push_back(Presented(text));
    ProgressConsole::Warning(text);
}

void Console::OnMessage(const std::string& text) {
    m_vMessages.push_back(Presented(text));
    ProgressConsole::OnMessage(text);
}

void Console::OnReportedError(const std::string& text) {
    m_vReportedErrors.push_back(Presented(text));
    ProgressConsole::OnReportedError(text);
}

}  // namespace tolflash
