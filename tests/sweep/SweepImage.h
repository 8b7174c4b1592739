// The small program image the sweeps load and the flash around it: three blocks in bank 0 sectors 1 and 2
// (one across their boundary) over an older program in sectors 0 to 3, which a load must erase first.
#pragma once

#include <cstdint>
#include <vector>

#include "FlashPicture.h"
#include "PluginDevice.h"

namespace sweep {

constexpr uint32_t kSector1 = 0x00008000;  // bank 0 sector 1; sector 2 follows, both 0x8000 bytes
constexpr uint32_t kSectorLength = 0x8000;
// The correction bytes of bank 0 sectors 0 to 3, one per 8 data bytes.
constexpr uint32_t kCorrection = 0x00400000;
// Bank 7 sector 1, the sector profiling measures.
constexpr uint32_t kProfiledSector = 0xF0204000;
constexpr uint32_t kProfiledLength = 0x4000;

std::vector<ImageBlock> SmallImage();
// Bank 0 sectors 0 to 3 holding the older program.
FlashPicture OldProgram();
// `picture` with the correction bytes of sectors 0 to 3 erased too: what the chip is painted with before an
// operation.
FlashPicture ToPaint(FlashPicture picture);
// Sectors 1 and 2 erased, with the image programmed when `withImage`.
FlashPicture SelectedSectors(bool withImage);
// OldProgram with sectors 1 and 2 erased.
FlashPicture SelectionErased();
// OldProgram with sectors 1 and 2 as a load leaves them: erased, the image programmed.
FlashPicture ImageLoaded();
// The user's ranges of a blank check: one in sector 1, one across the boundary of sectors 1 and 2.
constexpr const char* kBlankCheckRanges = "0x8000-0x80FF,0xFFF0-0x1000F";
// OldProgram with those ranges erased: the rest holds data, which the blank check must not look at.
FlashPicture RangesErased();
// `bytes` put over the area of `picture` that holds them.
void Overlay(FlashPicture& picture, uint32_t address, const std::vector<uint8_t>& bytes);
// The profiled sector programmed to 0 (its bit count ends at once, so that a measurement costs little).
FlashPicture ProfiledSector();

}  // namespace sweep
