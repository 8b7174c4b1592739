// The profiling report read back and drawn: the tables of both runs and a comparison's limits, refused rows
// named by line; and in the picture, a figure that moved beyond its limit marked as failing.
#include <gtest/gtest.h>

#include <regex>

#include "ProfilePlot.h"
#include "ProfileReportReader.h"
#include "SvgDocument.h"
#include "TempDirectory.h"
#include "toolkit/ToolError.h"

namespace {

const std::string kHeader =
    "Configuration: tv5701-r4be\nProfiled at: 2026-Dec-24 09:10:36\n\n"
    "Bank, Sector, VTIndex, VTMin, VTMax, VTBits, VTMean, VTStdDev, VTRefPV, VTRefRv, BccIndex, BccMin, "
    "BccMax, "
    "BccBit, BccMean, BccStdDev, BccRefEV, BccRefRI, Notes\n";
// Sector 3 has nothing between its number and its note, so it is read as a row but not as a
// measurement, and the plot draws no circle for it.
const std::string kRun1 =
    "0, 0, 0, 6, 24, 298, 17.5, 4.0, 80, 1, 0, 8, 32, 261846, 31.9, 0.9, 1, 0, \n"
    "0, 1, 1, 6, 24, 1158, 17.8, 3.2, 80, 1, 1, 8, 32, 260986, 31.8, 1.6, 1, 0, \n"
    "0, 3, ,,,,,,,,,,,,,,,,Sector not selected\n";
// Against the first run only sector 1 moves far: its VTMin goes from 6 to 31, by 25 and over the
// limit of 20, while its VTMean moves by 16, within 26.5. The BCC figures do not move at all.
const std::string kRun2 =
    "0, 0, 0, 7, 24, 298, 17.9, 4.0, 80, 1, 0, 8, 32, 261846, 31.9, 0.9, 1, 0, \n"
    "0, 1, 1, 31, 40, 1158, 33.8, 3.2, 80, 1, 1, 8, 32, 260986, 31.8, 1.6, 1, 0, \n";
const std::string kComparison =
    "Comparing using Vt_Min_Limit = 20, Vt_Mean_Limit = 26.5, Bcc_Min_Limit = 4, Bcc_Mean_Limit = 3.5\n"
    "Vt_Min exceeded for Bank 0 Sector 1\nProfiling Result: FAIL\n";

TEST(ProfileReportTest, ReadsBothRunsTheLimitsAndTheVerdict) {
    const tolflash::ProfileReport report =
        tolflash::ReadProfileReport(kHeader + kRun1 + "\n" + kRun2 + "\n" + kComparison, "cmp.txt");
    EXPECT_EQ(report.sConfiguration, "tv5701-r4be");
    // The rows indexed below exist only if these sizes hold, so the test stops here when they do
    // not.
    ASSERT_EQ(report.vRuns.size(), 2u);
    ASSERT_EQ(report.vRuns[0].size(), 3u);
    EXPECT_FALSE(report.vRuns[0][2].bMeasured);
    EXPECT_EQ(report.vRuns[0][2].sNotes, "Sector not selected");
    EXPECT_DOUBLE_EQ(report.vRuns[1][1].dVtMin, 31);
    EXPECT_DOUBLE_EQ(report.vRuns[1][1].dBccStdDev, 1.6);
    ASSERT_TRUE(report.limits);
    EXPECT_DOUBLE_EQ(report.limits->dVtMean, 26.5);
    // An empty optional would mean that no verdict was read; this wants one that was read and says
    // FAIL.
    EXPECT_EQ(report.passed, std::optional<bool>(false));

    // The first row has too few fields and is refused as a whole, without naming 'six'. The other
    // rows have all their fields, so the message names the one that is no number.
    const std::pair<std::string, std::string> refused[] = {
        {kHeader + "0, 1, 1, six, 24\n", "cmp.txt: line 5: not a row of the profiling table"},
        {kHeader + "0, 1, 1, 6, x, 1, 2, 3, 80, 1, 1, 8, 32, 1, 31, 1, 1, 0, \n",
         "cmp.txt: line 5: 'x' is not a number"},
        {"Configuration: x\n", "cmp.txt: no profiling table in the report"},
        // strtod reads these, but no measurement gives them and no picture can place them.
        {kHeader + "0, 1, 1, 6, nan, 1, 2, 3, 80, 1, 1, 8, 32, 1, 31, 1, 1, 0, \n",
         "cmp.txt: line 5: 'nan' is not a number"},
        {kHeader + "0, 1, 1, 6, 24, 1, 2, 3, 80, 1, 1, 8, -inf, 1, 31, 1, 1, 0, \n",
         "cmp.txt: line 5: '-inf' is not a number"},
    };
    for (const auto& [text, message] : refused) {
        try {
            tolflash::ReadProfileReport(text, "cmp.txt");
            // Reached only when the text was accepted.
            ADD_FAILURE() << message;
        } catch (const toolkit::ToolError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(ProfilePlotTest, AFigureBeyondItsLimitIsMarkedFailing) {
    const tolflash::ProfileReport report =
        tolflash::ReadProfileReport(kHeader + kRun1 + "\n" + kRun2 + "\n" + kComparison, "cmp.txt");
    test_support::TempDirectory directory;
    directory.WriteFile("plot.svg", tolflash::ProfilePlotSvg(report, "compare"));
    const cli_test::SvgDocument plot(directory.Path() + "plot.svg");
    ASSERT_TRUE(plot.Parsed());
    const auto& marks = plot.ByTitle();
    // The title carries the figures: 31 - 6 = 25 against 20. Counting it first gives a plain
    // failure where at() would throw on a missing title.
    ASSERT_EQ(marks.count("bank 0, sector 1: VT min moved by 25, limit 20, beyond the limit"), 1u);
    EXPECT_EQ(marks.at("bank 0, sector 1: VT min moved by 25, limit 20, beyond the limit").sClass, "failing");
    EXPECT_EQ(marks.at("bank 0, sector 0: VT min moved by 1, limit 20").sClass, "within");
    EXPECT_EQ(plot.Count("circle"), 8u) << "a mean per measured sector (2), run (2) and figure (VT, BCC)";
}

TEST(ProfilePlotTest, FiguresTooLargeForTheScaleAreDrawnAtItsEdge) {
    // Finite values whose arithmetic is not: VTMax - VTMin would be 3.4e308, beyond a double, and
    // a move of 1.7e308 divided by the limit of 1e-300 would overflow too. The mean's limit of 0
    // is no divisor either.
    const std::string huge =
        "0, 0, 0, -1.7e308, 1.7e308, 1, 1.7e308, 1.7e308, 80, 1, 0, 1, 1, 1, 1, 1, 1, 0, \n";
    const tolflash::ProfileReport report =
        tolflash::ReadProfileReport(kHeader + huge + "\n" + kRun2 +
                                        "Comparing using Vt_Min_Limit = 1e-300, Vt_Mean_Limit = 0, "
                                        "Bcc_Min_Limit = 4, Bcc_Mean_Limit = 3.5\n",
                                    "cmp.txt");
    const std::string svg = tolflash::ProfilePlotSvg(report, "compare");
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf\""), std::string::npos);
    test_support::TempDirectory directory;
    directory.WriteFile("plot.svg", svg);
    const cli_test::SvgDocument plot(directory.Path() + "plot.svg");
    ASSERT_TRUE(plot.Parsed());
    EXPECT_EQ(plot.ByTitle()
                  .at("bank 0, sector 0: VT min moved by 1.7e+308, limit 1e-300, beyond the limit")
                  .sClass,
              "failing");
}

// The sector names under the x-axis are turned and stand a line apart, however many sectors there are: with
// more than fit, every n-th is named.
TEST(ProfilePlotTest, SectorLabelsNeverRunIntoEachOther) {
    // At 300 sectors at least 70 must be named, so every fourth (75 names) would do and every
    // fifth (60) would not; at 2 and 43 none may be left out.
    for (const int count : {2, 43, 300}) {
        std::string run;
        for (int sector = 0; sector < count; ++sector) {
            run += "1, " + std::to_string(sector) +
                   ", 0, 6, 24, 298, 17.5, 4.0, 80, 1, 0, 8, 32, 1, 31.9, 0.9, 1, 0, \n";
        }
        const std::string svg =
            tolflash::ProfilePlotSvg(tolflash::ReadProfileReport(kHeader + run, "profile.txt"), "profile");
        // The back-references demand that a label is turned about its own position; one turned
        // about another point would not match and would be missing from the counts below.
        const std::regex label(
            "<text class=\"sector\" x=\"([0-9.]+)\" y=\"([0-9.]+)\"[^>]* transform=\"rotate\\(-60 "
            "\\1 \\2\\)\">1:([0-9]+)</text>");
        std::vector<double> xs;
        std::vector<int> named;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator();
             ++it) {
            xs.push_back(std::stod((*it)[1]));
            named.push_back(std::stoi((*it)[3]));
        }
        ASSERT_FALSE(named.empty()) << count;
        EXPECT_EQ(named.front(), 0) << count;
        // Two panels, VT and BCC, name the same sectors.
        EXPECT_EQ(named.size() % 2, 0u) << count;
        EXPECT_GE(named.size() / 2, std::min(count, 70)) << count << ": too few sectors named";
        // The first half of the matches is the first panel; going on would compare the second
        // panel's leftmost label with the first one's rightmost.
        for (size_t i = 1; i < xs.size() / 2; ++i) {
            // Turned by 60 degrees, labels 11 apart along the axis have baselines 11 * sin 60,
            // about 9.5, apart.
            EXPECT_GE(xs[i] - xs[i - 1], 11.0) << count << ": labels " << named[i - 1] << " and " << named[i];
        }
    }
}

}  // namespace
