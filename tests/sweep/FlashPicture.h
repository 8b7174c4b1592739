// What stretches of flash hold, to set on a simulated chip before an operation and to compare with what a
// target reads back after it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/SimulatedDevice.h"

namespace sweep {

struct FlashArea {
    uint32_t uiAddress = 0;
    std::vector<uint8_t> vBytes;
};

using FlashPicture = std::vector<FlashArea>;

// Reads `size` bytes of the target from `address`.
using FlashReader = std::function<std::vector<uint8_t>(uint32_t address, size_t size)>;

// Writes every area into the chip's cells, past the flash controller.
void Paint(sim::SimulatedDevice& chip, const FlashPicture& picture);
// "" when the target holds the picture, else where it first differs.
std::string Compare(const FlashPicture& picture, const FlashReader& read);
FlashReader ChipReader(sim::SimulatedDevice& chip);

}  // namespace sweep
