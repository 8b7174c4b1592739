// The `info` command's report: identification, memory areas, banks, sectors and OTP areas, as text lines and
// as fields of the JSON result, both from the device's description.
#pragma once

#include <toml++/toml.h>
#include <string>

#include "Console.h"
#include "flashkit/DeviceDescription.h"

namespace tolflash {

using flashkit::DeviceDescription;

void ShowDeviceInfo(const DeviceDescription& description, const std::string& targetName, Console& console);

// The fields target, coreType, bigEndian, part, configurationFile, library, libraryVersion, areas, banks and
// sectors.
void AddDeviceInfoJson(const DeviceDescription& description, const std::string& targetName,
                       toml::table& result);

}  // namespace tolflash
