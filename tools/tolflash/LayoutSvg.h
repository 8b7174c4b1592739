// --layout-svg: the device's flash map as an SVG picture: a row per bank with its sectors to the bank's scale
// and its correction area beneath, the OTP areas in a row of their own, each sector coloured by what the run
// did to it, a legend, and every area's name, addresses and fate on hover (<title>).
#pragma once

#include <map>
#include <string>
#include <utility>

#include "flashkit/DeviceDescription.h"

namespace tolflash {

using flashkit::DeviceDescription;

// An OTP area is programmed without an erase, and for good: it has a fate of its own.
enum class SectorFate { kUntouched, kErased, kProgrammed, kUnchanged, kKept, kOtpProgrammed };

// By (bank, sector number); an OTP area's number is "-1". A sector not named is untouched.
using SectorFates = std::map<std::pair<std::string, std::string>, SectorFate>;

// The CSS class of a fate ("untouched", "erased", "programmed", "unchanged", "kept", "otp-programmed"); each
// area carries it.
const char* FateName(SectorFate fate);

std::string LayoutSvg(const DeviceDescription& device, const SectorFates& fates, const std::string& caption);

}  // namespace tolflash
