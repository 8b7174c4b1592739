#include "BoardLines.h"

namespace tolflash {

BoardLines::BoardLines(std::vector<std::string> names, std::ostream& out, std::ostream& err, bool terminal)
    : m_vNames(std::move(names)), m_out(out), m_err(err), m_bTerminal(terminal), m_vNewest(m_vNames.size()) {}

void BoardLines::Show(size_t board, const std::string& line, bool error) {
    if (!m_bTerminal) {
        (error ? m_err : m_out) << m_vNames[board] << ": " << line << std::endl;
        return;
    }
    // A progress bar redraws itself after a carriage return: its newest state is after the last one.
    m_vNewest[board] = line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1);
    Redraw();
}

// The block of lines again, from its first line (the cursor is moved up over it) to its last.
void BoardLines::Redraw() {
    if (m_bDrawn) {
        m_out << "\x1b[" << m_vNames.size() << 'A';
    }
    for (size_t i = 0; i < m_vNames.size(); ++i) {
        m_out << "\r\x1b[2K" << m_vNames[i] << ": " << m_vNewest[i] << '\n';
    }
    m_out << std::flush;
    m_bDrawn = true;
}

}  // namespace tolflash
