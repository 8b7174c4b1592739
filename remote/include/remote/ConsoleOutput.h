// The console output a GDB server sends ('O' packets, a monitor command's reply), kept until the caller takes
// it. A server that keeps talking is not followed without bound: the newest kConsoleKept bytes are kept, and
// the text taken says how many older ones were left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace remote {

constexpr size_t kConsoleKept = size_t{64} << 10;

class ConsoleOutput {
  public:
    void Append(const std::vector<uint8_t>& text);
    // The text since the last call, with a line ahead of it for the bytes left out.
    std::string Take();

  private:
    void KeepNewest();

    std::string m_sText;
    uint64_t m_ullLeftOut = 0;
};

}  // namespace remote
