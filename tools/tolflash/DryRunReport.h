// What --dry-run shows and returns: the work per bank that DryRun plans, as lines and the JSON result.
#pragma once

#include <toml++/toml.h>

#include <string>
#include <vector>

#include "Console.h"
#include "flashkit/DryRun.h"

namespace tolflash {

// A line per bank that has work, the banks also as the JSON field "banks"; returns the summary ("dry run:
// would erase 2 sectors and write 353 bytes in 3 blocks; nothing was erased or written").
std::string ReportDryRun(const std::vector<flashkit::BankWork>& banks, Console& console, toml::table& result);

}  // namespace tolflash
