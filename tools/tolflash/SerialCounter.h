// The counter file of the serial numbers: a TOML file that holds the next number to hand out
// (`next = 1042`). Numbers are taken under the file's lock (<file>.lock, waited for while another station
// holds it) and the new next number reaches the disk before any of them is used, so that neither two
// stations sharing the file, nor a crash, nor a rerun ever hands out a number twice: a crash only leaves
// numbers unused.
#pragma once

#include <cstdint>
#include <string>

namespace tolflash {

class SerialCounter {
  public:
    // `start`: the first number of a file that does not exist yet.
    SerialCounter(std::string path, uint64_t start);

    // The next number the file would hand out. Throws an input error naming the file and the line for a
    // file that is damaged (not TOML, no `next`, a `next` that is no number of 0 or more, other keys).
    uint64_t Peek() const;
    // Takes `count` numbers `step` apart and returns the first; the file then holds the one after the last.
    uint64_t Reserve(uint64_t count, uint64_t step);
    const std::string& Path() const { return m_sPath; }

  private:
    std::string m_sPath;
    uint64_t m_ullStart;
};

}  // namespace tolflash
