// The `info` command's report: identification, memory areas, banks, sectors and OTP areas, as text lines and
// as fields of the JSON result.
#pragma once

#include <toml++/toml.h>
#include <string>

#include "Console.h"
#include "flashkit/DeviceDescription.h"

namespace tolflash {

using flashkit::DeviceDescription;

void ReportDeviceInfo(const DeviceDescription& description, const std::string& targetName, Console& console,
                      toml::table& result);

}  // namespace tolflash
