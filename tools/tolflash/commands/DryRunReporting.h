// A dry run's lines shown, its summary and fields kept for the command's result.
#pragma once

#include <vector>

#include "CommandResults.h"
#include "Console.h"
#include "flashkit/DryRun.h"

namespace tolflash {

using flashkit::BankWork;

DryRunReport ReportedDryRun(const std::vector<BankWork>& banks, Console& console);

}  // namespace tolflash
