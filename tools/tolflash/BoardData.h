// A board's own data put into its image before the load: its serial number (--serial with --serial-number)
// and the files of --patch ADDR:FILE. They are part of the image from then on, so the load erases, programs
// and verifies them like the rest.
#pragma once

#include <toml++/toml.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Settings.h"
#include "image/Image.h"

namespace tolflash {

struct SerialWritten {
    uint64_t ullNumber = 0;
    uint32_t uiAddress = 0;
    uint64_t ullReplaced = 0;  // image bytes the serial number took the place of
};

struct PatchWritten {
    std::string sItem;  // ADDR:FILE as given
    uint64_t ullReplaced = 0;
};

struct BoardData {
    std::optional<SerialWritten> serial;
    std::vector<PatchWritten> vPatches;
};

// Puts the data into the image and records it in `data`, the serial number once it is in, the patches once
// all are. Throws a usage error for a bad --serial, --serial-number or --patch, and for
// --serial without a number. A load that only verifies (`programs` false) checks the serial only where its
// number is given.
void AddBoardData(image::Image& image, const SettingValues& settings, bool programs, BoardData& data);

// The summary's note about the data ("" when there is none), which says where it replaced the image's own
// bytes.
std::string BoardDataNote(const BoardData& data);
// The JSON result's fields serialNumber, serialAddress, serialReplacedBytes and patches.
void AddBoardDataJson(const BoardData& data, toml::table& fields);

}  // namespace tolflash
