// The host properties (flash options) that tolflash hands the plug-in: every property the plug-in reads gets
// a value, so that no operation fails on an unknown property, and the named settings and --set override the
// defaults. A program load by default erases only the sectors it touches and verifies by signature.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DeviceDescription.h"
#include "Settings.h"

namespace tolflash {

using PropertyMap = std::map<std::string, std::string>;

// The value of FlashEraseSelection that selects the sectors ticked one by one.
constexpr const char* kSelectedSectors = "Selected Sectors";

// `command` chooses the defaults: a program load erases the sectors it touches; erase and profile work on the
// selected sectors, all erasable ones of `sectors` unless --sectors or --range says otherwise.
PropertyMap BuildHostProperties(const std::string& command, const SettingValues& settings,
                                const std::vector<SectorId>& sectors);

// "FlashBank<b>Sector<s>"
std::string SectorPropertyName(const SectorId& sector);

}  // namespace tolflash
