#include "remote/ConsoleOutput.h"

#include "common/TextFormat.h"

namespace remote {

void ConsoleOutput::Append(const std::vector<uint8_t>& text) {
    m_sText.append(text.begin(), text.end());
    // Cut only once twice the bound has come, so that a flood of small packets does not move the kept text
    // at every one.
    if (m_sText.size() > 2 * kConsoleKept) {
        KeepNewest();
    }
}

std::string ConsoleOutput::Take() {
    KeepNewest();
    std::string text;
    if (m_ullLeftOut > 0) {
        text = FormatText("(%llu earlier bytes of the GDB server's console output left out)\n",
                          static_cast<unsigned long long>(m_ullLeftOut));
        m_ullLeftOut = 0;
    }
    text += m_sText;
    m_sText.clear();
    return text;
}

void ConsoleOutput::KeepNewest() {
    if (m_sText.size() > kConsoleKept) {
        const size_t excess = m_sText.size() - kConsoleKept;
        m_sText.erase(0, excess);
        m_ullLeftOut += excess;
    }
}

}  // namespace remote
