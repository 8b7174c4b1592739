/*
 * Sets known bytes in a simulated chip's flash and finds the first place where flash read back
 * differs from them. Compare sees the target only through a FlashReader, so one picture can be
 * checked against the chip directly or over a connection.
 */
#include "FlashPicture.h"

#include <algorithm>

#include "common/TextFormat.h"

namespace sweep {

void Paint(sim::SimulatedDevice& chip, const FlashPicture& picture) {
    for (const FlashArea& area : picture) {
        chip.OverwriteFlash(area.uiAddress, area.vBytes.data(), area.vBytes.size());
    }
}

std::string Compare(const FlashPicture& picture, const FlashReader& read) {
    for (const FlashArea& area : picture) {
        const std::vector<uint8_t> held = read(area.uiAddress, area.vBytes.size());
        // A short read counts as a difference: if 4 matching bytes come back for 16 at 0x08000000,
        // the text names 0x08000004.
        const auto differs = std::mismatch(area.vBytes.begin(), area.vBytes.end(), held.begin(), held.end());
        if (differs.first != area.vBytes.end()) {
            const auto offset = static_cast<uint32_t>(differs.first - area.vBytes.begin());
            return differs.second == held.end()
                       ? FormatText("the flash read back ends before 0x%08X", area.uiAddress + offset)
                       : FormatText("the flash holds 0x%02X at 0x%08X, not 0x%02X", *differs.second,
                                    area.uiAddress + offset, *differs.first);
        }
    }
    return "";
}

FlashReader ChipReader(sim::SimulatedDevice& chip) {
    // The chip is captured by reference and must outlive the reader.
    return [&chip](uint32_t address, size_t size) {
        std::vector<uint8_t> bytes(size);
        chip.ReadMemory(address, bytes.data(), size);
        return bytes;
    };
}

}  // namespace sweep
