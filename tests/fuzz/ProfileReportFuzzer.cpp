// The profiling report read back for --plot, and the picture drawn from it: the reader gives a report or
// throws an input error that names the file; a report's figures are finite numbers, and its picture is
// well-formed SVG whose coordinates are all finite.
#include <cctype>
#include <cmath>
#include <string>

#include "FuzzCheck.h"
#include "ProfilePlot.h"
#include "ProfileReportReader.h"
#include "toolkit/ToolError.h"

namespace {

const std::string kSource = "profile.txt";

void CheckFigures(const tolflash::ProfileReport& report) {
    for (const std::vector<tolflash::ProfileRow>& run : report.vRuns) {
        for (const tolflash::ProfileRow& row : run) {
            for (const double figure : {row.dVtMin, row.dVtMax, row.dVtMean, row.dVtStdDev, row.dBccMin,
                                        row.dBccMax, row.dBccMean, row.dBccStdDev}) {
                FUZZ_CHECK(std::isfinite(figure), "a figure that is no finite number");
            }
        }
    }
    if (report.limits) {
        for (const double limit : {report.limits->dVtMin, report.limits->dVtMean, report.limits->dBccMin,
                                   report.limits->dBccMean}) {
            FUZZ_CHECK(std::isfinite(limit), "a limit that is no finite number");
        }
    }
}

// Every attribute value that starts like a number is one a viewer can draw.
void CheckSvg(const std::string& svg) {
    FUZZ_CHECK(svg.rfind("<svg", 0) == 0 || svg.rfind("<?xml", 0) == 0, "no SVG document");
    FUZZ_CHECK(svg.find("</svg>") != std::string::npos, "the SVG document is not closed");
    for (size_t at = svg.find("=\""); at != std::string::npos; at = svg.find("=\"", at + 2)) {
        const std::string value = svg.substr(at + 2, svg.find('"', at + 2) - at - 2);
        for (const char* bad : {"nan", "inf"}) {
            FUZZ_CHECK(value.find(bad) == std::string::npos, "an attribute value " + value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tolflash::ProfileReport report;
    try {
        report = tolflash::ReadProfileReport(fuzz::Text(data, size), kSource);
    } catch (const toolkit::ToolError& error) {
        FUZZ_CHECK(error.Code() == toolkit::ExitCode::kInputError, error.what());
        FUZZ_CHECK(std::string(error.what()).rfind(kSource + ": ", 0) == 0, error.what());
        return 0;
    }
    CheckFigures(report);
    CheckSvg(tolflash::ProfilePlotSvg(report, "fuzz"));
    return 0;
}
