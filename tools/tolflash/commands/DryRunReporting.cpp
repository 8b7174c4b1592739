#include "DryRunReporting.h"

#include "DryRunResult.h"

namespace tolflash {

using flashkit::BankWork;

DryRunReport ReportedDryRun(const std::vector<BankWork>& banks, Console& console) {
    const DryRunResult result = DryRunOf(banks);
    for (const std::string& line : BankLines(result)) {
        console.Line(line);
    }
    return DryRunReport{SummaryText(result), JsonFields(result)};
}

}  // namespace tolflash
