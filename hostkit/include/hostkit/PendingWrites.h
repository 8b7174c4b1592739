// Memory writes a host holds back until something needs them, kept in the order they were made: a write that
// meets or overlaps the latest held run joins it (its bytes win), any other starts a run of its own. Many
// small writes to one area (an algorithm program, its parameters) so reach the target as one large write,
// while writes to separate places (device registers, say) keep their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hostkit {

class PendingWrites {
  public:
    struct Run {
        uint32_t uiAddress = 0;
        std::vector<uint8_t> vBytes;
        uint64_t End() const { return uint64_t{uiAddress} + vBytes.size(); }
    };

    // [address, address + count) must lie within the 32-bit address space.
    void Add(uint32_t address, const uint8_t* bytes, size_t count);
    bool Empty() const { return m_vRuns.empty(); }
    void Clear() { m_vRuns.clear(); }
    // Whether a held byte lies in [address, address + count).
    bool Overlaps(uint32_t address, size_t count) const;
    // Copies the bytes at [address, address + count) into `bytes` when held runs cover all of them (the
    // latest write of a byte wins).
    bool Answer(uint32_t address, uint8_t* bytes, size_t count) const;
    // The runs, in the order they are to be written.
    const std::vector<Run>& Runs() const { return m_vRuns; }

  private:
    std::vector<Run> m_vRuns;
};

}  // namespace hostkit
