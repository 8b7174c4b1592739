// GDB's flash packets as a server answers them, the programming itself left to the caller: vFlashErase of a
// range that the flash regions hold is accepted and erases nothing by itself (the load erases what it
// writes); vFlashWrite data is collected, a later write winning where writes overlap; vFlashDone hands what
// was collected to the load in address order, answers OK or E01 as the load went, and starts the next load
// empty either way. A range outside the flash regions is refused with E01, a packet that is not well formed
// with E00.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/TargetPort.h"

namespace remote {

struct FlashBlock {
    uint32_t uiAddress = 0;
    std::vector<uint8_t> vBytes;
};

class FlashPackets {
  public:
    // Programs `blocks` (in address order, none touching another); false when the load failed.
    using Load = std::function<bool(const std::vector<FlashBlock>& blocks)>;

    explicit FlashPackets(std::vector<hostkit::MemoryRange> flash);

    // The reply to a vFlashErase, vFlashWrite or vFlashDone packet (its payload as sent); nullopt for any
    // other packet.
    std::optional<std::string> Answer(std::string_view packet, const Load& load);

  private:
    // Whether the flash regions hold every byte of the range (regions that meet hold a range across them).
    bool InFlash(uint64_t start, uint64_t count) const;
    std::string Erase(std::string_view arguments) const;
    std::string Write(std::string_view arguments);
    std::string Done(const Load& load);
    // Adds the bytes, merged with the runs they overlap or meet.
    void Collect(uint32_t address, std::vector<uint8_t> bytes);

    std::vector<hostkit::MemoryRange> m_flash;        // by start
    std::map<uint32_t, std::vector<uint8_t>> m_runs;  // by start; no two overlap or meet
};

}  // namespace remote
