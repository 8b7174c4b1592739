/*
 * Runs the profiling operation, with a comparison added for the compare command, and can draw the
 * written report as a picture. The report's path comes from the host properties and links the two
 * halves: the driver's run writes the file, WritePlot reads it back.
 */
#include "ProfileCommand.h"

#include <fstream>
#include <iterator>

#include "OperationSettings.h"
#include "Preparation.h"
#include "ProfilePlot.h"
#include "SectorSelection.h"
#include "SvgPicture.h"
#include "TargetWork.h"
#include "tolvaric/PropertyNames.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::ExitCode;
using toolkit::InputError;
using toolkit::ToolError;
using toolkit::UsageError;

namespace {

// --plot FILE: the report the run wrote, as a picture.
void WritePlot(const std::optional<std::string>& plot, const std::string& report,
               const std::string& caption) {
    if (!plot) {
        return;
    }
    std::ifstream file(report, std::ios::binary);
    if (!file) {
        throw InputError(report + ": cannot read the profiling report for the plot");
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    WriteSvgFile(*plot, ProfilePlotSvg(ReadProfileReport(text, report), caption));
}

}  // namespace

void Profile(const Invocation& invocation, const SettingLayers& layers, Console& console,
             ProfileResult& result) {
    const SettingValues values = layers.Merged();
    const OperationSettings settings = ReadOperationSettings(values);
    Session session(values, console);
    const Preparation preparation = Describe(session, invocation.sCommand, layers);
    CheckSectorsSelected(invocation.sCommand, preparation);
    result.sReport = preparation.properties.at(tolvaric::kFlashProfileOutput);
    // Checked before connecting, so a plot without a report to draw fails before any work on the
    // target.
    if (settings.plot && result.sReport.empty()) {
        throw UsageError("--plot draws the profiling report: give --profile-report FILE as well");
    }
    FlashDriver& driver = Connect(session, preparation);
    const Measurement measurement(session.Host());
    result.bCompare = invocation.sCommand == "compare";
    const std::string caption = "tolflash " + invocation.sCommand + ": " + session.GetTarget().Name();
    try {
        OnTarget(session, FlashChange::kNone, [&] {
            driver.Perform("Profile");
            // The comparison runs after the profile, within the same stretch of target work.
            if (result.bCompare) {
                driver.Perform("ProfileAndCompare");
            }
        });
    } catch (const ToolError& error) {
        // A failed comparison still leaves a report worth drawing, so the plot is written before
        // the error goes on unchanged. Other errors skip the plot, and `result.done` stays unset
        // in both cases.
        if (error.Code() == ExitCode::kVerificationFailed) {
            WritePlot(settings.plot, result.sReport, caption);
        }
        throw;
    }
    WritePlot(settings.plot, result.sReport, caption);
    result.done = measurement.Figures();
}

}  // namespace tolflash
