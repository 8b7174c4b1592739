// Skipping what the flash already holds: before a program load erases anything, each flash sector the load
// touches is compared with what it would hold after the load (the image's bytes, and the erased value 0xFF
// elsewhere, since the load erases the sector), its correction area with it, and each OTP area with the
// image's bytes in it and in its correction area (an OTP area is never erased, so the rest of it stays as it
// is). The plug-in compares by signature: a verify-only load of that content with "Fast Verify", which moves
// only the target's signature over the link, not the image. What matches is left out of the load.
// With automatic ECC generation the chip computes the correction bytes, which no host can predict, so then
// nothing is left out.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "flashkit/DeviceDescription.h"
#include "flashkit/FlashDriver.h"
#include "flashkit/HostProperties.h"
#include "flashkit/LoadPlan.h"
#include "image/BlockView.h"
#include "image/Image.h"

namespace flashkit {

// A part of the flash that a load writes or leaves out as a whole: a sector or OTP area and its correction
// area (erased together; a write into either erases both).
struct LoadUnit {
    uint32_t uiStart = 0;
    uint32_t uiLength = 0;
    bool bOtp = false;
    uint32_t uiCorrectionStart = 0;
    uint32_t uiCorrectionLength = 0;

    uint64_t End() const { return uint64_t{uiStart} + uiLength; }
    uint64_t CorrectionEnd() const { return uint64_t{uiCorrectionStart} + uiCorrectionLength; }
};

// The sectors and OTP areas that the plan writes into (their data or their correction area), in address
// order.
std::vector<LoadUnit> TouchedUnits(const LoadPlan& plan, const DeviceDescription& device);
// What `unit` holds after the load, as blocks to compare in address order: a sector and its correction area
// whole, an OTP area the image's bytes in it and in its correction area.
std::vector<image::ImageBlock> ContentAfterLoad(const LoadUnit& unit, const LoadPlan& plan);
// The plan's written runs without the bytes of `unchanged` units (data and correction areas), as views into
// the runs.
std::vector<image::BlockView> RunsOutside(const LoadPlan& plan, const std::vector<LoadUnit>& unchanged);

struct SkipOutcome {
    std::vector<image::ImageBlock> vBlocks;  // what is left to load, in pieces of the block size
    std::vector<LoadUnit> vUnchanged;        // the units left out
};

// Gives the target's host the properties the plug-in reads.
using PropertySetter = std::function<void(const PropertyMap&)>;

// Compares every touched unit through the plug-in (the host's properties are the load's before and after)
// and returns what is left to load; with FlashAutoECCSetting on, compares nothing and leaves out nothing.
SkipOutcome SkipUnchanged(const PropertySetter& setProperties, FlashDriver& driver,
                          const PropertyMap& properties, const LoadPlan& plan,
                          const DeviceDescription& device, uint32_t blockSize);

}  // namespace flashkit
