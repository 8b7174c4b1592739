// Reading target memory through the host, for the read command and for naming the first byte that differs
// after a failed verification.
#pragma once

#include <cstdint>
#include <optional>

#include "flashkit/LoadPlan.h"
#include "image/Image.h"
#include "tolvaric/IFlashHost.h"

namespace flashkit {

// The largest piece read with one host call.
constexpr uint32_t kReadPiece = 0x10000;

// Reads `count` (at most kReadPiece) bytes from `address`; throws a target error naming the address.
void ReadTargetBytes(IFlashHost& host, uint32_t address, uint8_t* buffer, uint32_t count);

struct ByteDifference {
    uint32_t uiAddress = 0;
    uint8_t ucFlash = 0;
    uint8_t ucImage = 0;
};

// The first byte of `block` that the load writes and the flash does not hold; nothing when they all agree.
std::optional<ByteDifference> FirstDifference(IFlashHost& host, const image::ImageBlock& block,
                                              const LoadPlan& plan);

}  // namespace flashkit
