// What --dry-run found: the work per bank that DryRun plans, for the banks that have any; written as a line
// per bank, as the JSON result's fields and as the summary.
#pragma once

#include <toml++/toml.h>

#include <string>
#include <vector>

#include "flashkit/DryRun.h"

namespace tolflash {

struct DryRunResult {
    std::vector<flashkit::BankWork> vBanks;  // in the order planned, only those with work
};

// The banks of `planned` that have work.
DryRunResult DryRunOf(const std::vector<flashkit::BankWork>& planned);

// A line per bank: "  bank 0: erase sector 1 (4096 bytes); write 240 bytes in 1 block".
std::vector<std::string> BankLines(const DryRunResult& result);
// The fields dryRun and banks.
toml::table JsonFields(const DryRunResult& result);
// "dry run: would erase 2 sectors and write 353 bytes in 3 blocks; the target was not changed".
std::string SummaryText(const DryRunResult& result);

}  // namespace tolflash
