// One wait for the other end, however many reads and packets it takes: it ends at its deadline whatever keeps
// arriving meanwhile (console output, stray acknowledgments, noise). Its first read is made even when no time
// is left, so that a wait of no time still takes what has already arrived.
#pragma once

#include <chrono>
#include <optional>

namespace remote {

class Deadline {
  public:
    explicit Deadline(std::chrono::milliseconds timeout);

    // How long the next read may wait; nullopt once the deadline has passed and a read was made.
    std::optional<std::chrono::milliseconds> NextRead();

  private:
    std::chrono::steady_clock::time_point m_end;
    bool m_bRead = false;
};

}  // namespace remote
