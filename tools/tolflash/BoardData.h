// A board's own data put into its image before the load: its serial number (--serial with --serial-number)
// and the files of --patch ADDR:FILE. They are part of the image from then on, so the load erases, programs
// and verifies them like the rest.
#pragma once

#include <toml++/toml.h>
#include <string>

#include "Settings.h"
#include "image/Image.h"

namespace tolflash {

// Puts the data into the image and records it in `fields` (serialNumber, serialAddress, patches); returns the
// summary's note about it ("" when there is none), which says where the data replaced the image's own bytes.
// Throws a usage error for a bad --serial, --serial-number or --patch, and for --serial without a number. A
// load that only verifies (`programs` false) checks the serial only where its number is given.
std::string AddBoardData(image::Image& image, const SettingValues& settings, bool programs,
                         toml::table& fields);

}  // namespace tolflash
