#include "DryRunReporting.h"

namespace tolflash {

DryRunReport ReportedDryRun(const std::vector<BankWork>& banks, Console& console) {
    DryRunReport report;
    report.sSummary = ReportDryRun(banks, console, report.fields);
    return report;
}

}  // namespace tolflash
