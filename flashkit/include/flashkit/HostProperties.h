// The host properties (flash options) a host hands the plug-in, by name: every property the plug-in reads
// gets a value, so that no operation fails on an unknown property.
#pragma once

#include <map>
#include <string>

#include "flashkit/DeviceDescription.h"

namespace flashkit {

using PropertyMap = std::map<std::string, std::string>;

// Every flash option at its built-in default (a program load erases only the sectors it touches and verifies
// by signature), every erasable sector of `device` unselected.
PropertyMap DefaultHostProperties(const DeviceDescription& device);

// "FlashBank<b>Sector<s>"
std::string SectorPropertyName(const SectorId& sector);

// Whether a load with `properties` erases exactly the flash sectors it touches: a program load (not
// verify-only) of "Necessary Sectors Only", outside range mode.
bool ErasesTouchedSectors(const PropertyMap& properties);

}  // namespace flashkit
