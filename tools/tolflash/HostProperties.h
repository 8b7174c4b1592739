// The host properties (flash options) that tolflash hands the plug-in: every property the plug-in reads gets
// a value, so that no operation fails on an unknown property. The values come, each one overriding the one
// before: built-in defaults (a program load erases only the sectors it touches and verifies by signature),
// the options file (its named keys, then its [properties]), the command line's named settings, --set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DeviceDescription.h"
#include "FlashOptions.h"
#include "Settings.h"

namespace tolflash {

using PropertyMap = std::map<std::string, std::string>;

// `command` chooses the defaults: a program load erases the sectors it touches; erase and profile work on the
// selected sectors, all erasable ones of `device` unless --sectors or --range says otherwise; blank-check
// checks every bank, or the sectors or ranges given. Throws a usage error for an unknown property name, a
// value the plug-in would read otherwise than meant, or a sector the device does not have.
PropertyMap BuildHostProperties(const std::string& command, const SettingLayers& layers,
                                const DeviceDescription& device);

// "FlashBank<b>Sector<s>"
std::string SectorPropertyName(const SectorId& sector);

// Whether a load with `properties` erases exactly the flash sectors it touches: a program load (not
// verify-only) of "Necessary Sectors Only", outside range mode.
bool ErasesTouchedSectors(const PropertyMap& properties);

}  // namespace tolflash
