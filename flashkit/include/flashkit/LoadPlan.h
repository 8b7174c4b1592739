// What a program load will write, worked out before anything is written, the way the plug-in cuts a load:
// in range mode only the bytes inside the ranges (the range text read as the plug-in reads it), and outside
// verify-only loads no OTP data while OTP programming is off. The summary counts these bytes and no others,
// and a failed verification compares only them.
#pragma once

#include <cstdint>
#include <vector>

#include "flash/AddressRange.h"
#include "flashkit/DeviceDescription.h"
#include "flashkit/HostProperties.h"
#include "image/Image.h"

namespace flashkit {

class LoadPlan {
  public:
    LoadPlan(const std::vector<image::ImageBlock>& blocks, const PropertyMap& properties,
             const DeviceDescription& device);

    // Whether the load writes (or, verify-only, compares) the image byte at `address`.
    bool Writes(uint32_t address) const;

    uint64_t ImageBytes() const { return m_ullImageBytes; }
    uint64_t WrittenBytes() const { return m_ullWritten; }
    uint64_t BytesOutsideRanges() const { return m_ullOutsideRanges; }
    uint64_t OtpBytesSkipped() const { return m_ullOtpSkipped; }
    // The written bytes as blocks (each a run of written bytes), for the checks that they lie in flash.
    const std::vector<image::ImageBlock>& WrittenRuns() const { return m_vWrittenRuns; }

  private:
    enum class Fate { kWritten, kOutsideRanges, kOtpSkipped };
    Fate FateOf(uint32_t address) const;

    bool m_bRangeMode = false;
    std::vector<AddressRange> m_vRanges;
    bool m_bSkipOtp = false;
    const DeviceDescription& m_device;
    uint64_t m_ullImageBytes = 0;
    uint64_t m_ullWritten = 0;
    uint64_t m_ullOutsideRanges = 0;
    uint64_t m_ullOtpSkipped = 0;
    std::vector<image::ImageBlock> m_vWrittenRuns;
};

}  // namespace flashkit
