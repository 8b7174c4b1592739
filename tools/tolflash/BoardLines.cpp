#include "BoardLines.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace tolflash {
namespace {

// The terminal's width in characters (standard output's), 80 where it does not say.
size_t TerminalColumns() {
    winsize size{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace

BoardLines::BoardLines(std::vector<std::string> names, std::ostream& out, std::ostream& err, bool terminal)
    : m_vNames(std::move(names)),
      m_out(out),
      m_err(err),
      m_bTerminal(terminal),
      m_vNewest(m_vNames.size()),
      m_uiColumns(terminal ? TerminalColumns() : 0) {}

void BoardLines::Show(size_t board, const std::string& line, bool error) {
    if (!m_bTerminal) {
        (error ? m_err : m_out) << m_vNames[board] << ": " << line << std::endl;
        return;
    }
    // A progress bar redraws itself after a carriage return: its newest state is after the last one.
    m_vNewest[board] = line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1);
    Redraw();
}

void BoardLines::Finish() {
    if (m_bTerminal && m_bDrawn) {
        m_uiColumns = std::string::npos;
        Redraw();
    }
}

// The block of lines again, from its first line (the cursor is moved up over it) to its last.
void BoardLines::Redraw() {
    if (m_bDrawn) {
        m_out << "\x1b[" << m_vNames.size() << 'A';
    }
    for (size_t i = 0; i < m_vNames.size(); ++i) {
        // Cut to the terminal's width: a line that wrapped would take two rows of the block.
        const std::string line = m_vNames[i] + ": " + m_vNewest[i];
        m_out << "\r\x1b[2K"
              << line.substr(0, m_uiColumns == std::string::npos ? m_uiColumns : m_uiColumns - 1) << '\n';
    }
    m_out << std::flush;
    m_bDrawn = true;
}

}  // namespace tolflash
