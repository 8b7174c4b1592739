// The spans of addresses over which the plug-in's answer to "is this a flash address" cannot change: its
// answer depends only on the device's flash ranges (main and correction bytes), the memory-map word (which
// may move every range up by the alias offset) and the automatic ECC option (which leaves the correction
// bytes out). So a host that knows the layout asks once per span instead of once per address, and still
// takes the answer from the plug-in, which reads the target's memory-map word itself.
#pragma once

#include <cstdint>
#include <vector>

#include "flashkit/DeviceDescription.h"

namespace flashkit {

class FlashAnswerSpans {
  public:
    explicit FlashAnswerSpans(const DeviceDescription& device);

    // The first address of the span that holds `address`.
    uint32_t SpanStart(uint32_t address) const;
    // One past the last address of that span (up to 2^32).
    uint64_t SpanEnd(uint32_t address) const;

  private:
    std::vector<uint64_t> m_vStarts;  // ascending, 0 first
};

}  // namespace flashkit
