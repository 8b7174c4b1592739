// What a production run shows of its boards while they work: in a pipe, each board's lines as plain lines
// after its name ("left: erased 2 sectors, ..."), its errors on standard error; on a terminal, one line per
// board kept in place, the board's newest line (its phase and percent, then its closing line).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tolflash {

class BoardLines {
  public:
    BoardLines(std::vector<std::string> names, std::ostream& out, std::ostream& err, bool terminal);

    void Show(size_t board, const std::string& line, bool error);
    // On a terminal: the block once more with whole lines, when no board will change it again.
    void Finish();

  private:
    void Redraw();

    std::vector<std::string> m_vNames;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_bTerminal;
    std::vector<std::string> m_vNewest;  // on a terminal: each board's newest line
    size_t m_uiColumns;                  // on a terminal: its width
    bool m_bDrawn = false;
};

}  // namespace tolflash
