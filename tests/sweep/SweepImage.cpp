/*
 * Produces the image blocks and the flash contents expected around them, computed from fixed seeds
 * so that every call gives the same bytes. The expected pictures start from the older program or
 * erased sectors, and Overlay puts other bytes on top.
 */
#include "SweepImage.h"

#include <algorithm>
#include <stdexcept>

namespace sweep {
namespace {

constexpr uint32_t kOldStart = 0x00000000;
constexpr uint32_t kOldLength = 4 * kSectorLength;
constexpr uint32_t kCorrectionUnit = 8;

// Bytes whose 32-bit words are no byte palindromes, different for each seed.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // Multiples of 37 repeat modulo 256 after 256 bytes; the shifted index moves each such
        // stretch by one. Seed 1 gives 1, 38, 75 at the start and 2 at offset 256.
        bytes[i] = static_cast<uint8_t>(seed + i * 37 + (i >> 8));
    }
    return bytes;
}

}  // namespace

std::vector<ImageBlock> SmallImage() {
    // The blocks cover 0x8000 to 0x80FF, 0xFFF0 to 0x1000F across the sector boundary, and 0x10100
    // to 0x1017F.
    return {
        {kSector1, Pattern(0x100, 1)},
        {kSector1 + kSectorLength - 0x10, Pattern(0x20, 2)},
        {kSector1 + kSectorLength + 0x100, Pattern(0x80, 3)},
    };
}

FlashPicture OldProgram() {
    return {{kOldStart, Pattern(kOldLength, 99)}};
}

FlashPicture ToPaint(FlashPicture picture) {
    // Adds 0x20000 / 8 = 0x4000 bytes as an area of its own, behind the data.
    picture.push_back({kCorrection, std::vector<uint8_t>(kOldLength / kCorrectionUnit, 0xFF)});
    return picture;
}

FlashPicture SelectedSectors(bool withImage) {
    FlashPicture picture = {{kSector1, std::vector<uint8_t>(2 * kSectorLength, 0xFF)}};
    if (withImage) {
        for (const ImageBlock& block : SmallImage()) {
            Overlay(picture, block.uiAddress, block.vBytes);
        }
    }
    return picture;
}

FlashPicture SelectionErased() {
    FlashPicture picture = OldProgram();
    Overlay(picture, kSector1, SelectedSectors(false).front().vBytes);
    return picture;
}

FlashPicture ImageLoaded() {
    FlashPicture picture = OldProgram();
    Overlay(picture, kSector1, SelectedSectors(true).front().vBytes);
    return picture;
}

FlashPicture RangesErased() {
    FlashPicture picture = OldProgram();
    // These two ranges must stay equal to kBlankCheckRanges.
    Overlay(picture, kSector1, std::vector<uint8_t>(0x100, 0xFF));
    Overlay(picture, kSector1 + kSectorLength - 0x10, std::vector<uint8_t>(0x20, 0xFF));
    return picture;
}

void Overlay(FlashPicture& picture, uint32_t address, const std::vector<uint8_t>& bytes) {
    for (FlashArea& area : picture) {
        // The address is compared first so that the subtraction cannot wrap. Bytes that no single
        // area holds entirely end in the exception.
        if (address >= area.uiAddress && address - area.uiAddress + bytes.size() <= area.vBytes.size()) {
            std::copy(bytes.begin(), bytes.end(), area.vBytes.begin() + (address - area.uiAddress));
            return;
        }
    }
    throw std::logic_error("no area of the picture holds the bytes");
}

FlashPicture ProfiledSector() {
    return {{kProfiledSector, std::vector<uint8_t>(kProfiledLength, 0x00)}};
}

}  // namespace sweep
