#include "remote/ConsoleOutput.h"

#include "common/TextFormat.h"

namespace remote {

void ConsoleOutput::Append(const std::vector<uint8_t>& text) {
    m_sText.append(text.begin(), text.end());
    if (m_sText.size() > kConsoleKept) {
        const size_t excess = m_sText.size() - kConsoleKept;
        m_sText.erase(0, excess);
        m_ullLeftOut += excess;
    }
}

std::string ConsoleOutput::Take() {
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

}  // namespace remote
