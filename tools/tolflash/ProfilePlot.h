// --plot: a profiling report as an SVG picture: for every measured sector the VT and BCC figures of each run
// (a bar from minimum to maximum, the mean as a dot with a whisker of one standard deviation), and after a
// comparison, per sector, how far each compared figure moved as a share of its limit, with the limit line at
// 1; sectors beyond a limit are marked ("failing"). Every mark names its sector and values on hover.
#pragma once

#include <string>

#include "ProfileReportReader.h"

namespace tolflash {

std::string ProfilePlotSvg(const ProfileReport& report, const std::string& caption);

}  // namespace tolflash
