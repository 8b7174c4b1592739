// Correction units: with automatic ECC generation the chip programs a unit's correction byte once, when the
// upper word of its 8 data bytes is programmed, from the bytes the unit holds then. A unit programmed in two
// parts keeps the correction byte of the first part, and programming the second part fails. So a load with
// automatic ECC hands the plug-in whole units: pieces of the image that share a unit are joined into one
// block, the unit's bytes that the image does not give filled with what the flash holds there at that moment.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "flashkit/HostProperties.h"
#include "image/Image.h"

namespace flashkit {

constexpr uint32_t kCorrectionUnitBytes = 8;

// Whether a load with these properties hands over whole units: one that programs, with automatic ECC
// generation on (a verify-only load compares the image's bytes only).
bool HandsWholeUnits(const PropertyMap& properties);

// Fills `count` bytes at `address` with what the flash holds there when the load programs them: the erased
// value where the load erases the sector first, else the flash's bytes.
using UnitFill = std::function<void(uint32_t address, uint8_t* bytes, uint32_t count)>;

// `blocks` (in address order, not overlapping) with every correction unit they touch made whole by `fill`, in
// pieces no longer than `maxBytes` rounded down to whole units (one unit at least), so that no piece ends
// inside a unit.
std::vector<image::ImageBlock> WholeCorrectionUnits(const std::vector<image::ImageBlock>& blocks,
                                                    const UnitFill& fill, uint32_t maxBytes);

}  // namespace flashkit
