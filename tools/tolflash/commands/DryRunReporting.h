// A dry run's lines shown, its summary and fields kept for the command's result.
#pragma once

#include <vector>

#include "CommandResults.h"
#include "Console.h"
#include "DryRun.h"

namespace tolflash {

DryRunReport ReportedDryRun(const std::vector<BankWork>& banks, Console& console);

}  // namespace tolflash
