#include "DryRunReporting.h"

#include "DryRunReport.h"

namespace tolflash {

using flashkit::BankWork;

DryRunReport ReportedDryRun(const std::vector<BankWork>& banks, Console& console) {
    DryRunReport report;
    report.sSummary = ReportDryRun(banks, console, report.fields);
    return report;
}

}  // namespace tolflash
