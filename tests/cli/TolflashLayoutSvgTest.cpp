// The pictures: --layout-svg, the flash map with each sector and OTP area coloured by what the run did to it,
// and --plot, the profiling report; checked by parsing them.
#include "SvgDocument.h"
#include "TolflashFixture.h"

namespace {

using cli_test::IntelHex;
using cli_test::SvgDocument;
using cli_test::ToolRun;

// Runs tolflash with a picture option and parses the SVG it wrote, so that the checks rest on
// titles, classes and fills instead of raw text. The first test builds up chip state over several
// runs: a load onto a fresh chip, a second load that treats each area differently, then an erase
// and an info that start from what those left. Their order therefore matters. The other tests
// count the marks of the profiling plot and check how a missing report option and an unwritable
// path are reported.
class TolflashLayoutSvgTest : public cli_test::ToolFixture {};

TEST_F(TolflashLayoutSvgTest, EachSectorShowsWhatTheRunDidToIt) {
    // Sectors 0 and 1 of bank 0 and the first OTP area hold an image; then a second load changes sector 1,
    // keeps sector 0's other data while patching it, leaves the OTP area as it is, and touches sector 2 anew.
    m_directory.WriteFile("first.hex", IntelHex({{0x100, 0x40}, {0x8003, 0x101}, {0xF0000010, 0x20}}));
    ASSERT_EQ(
        Run({"program", Path("first.hex"), "--otp", "--fresh", "--layout-svg", Path("first.svg")}).exitCode,
        0);
    // OTP is programmed without an erase, and for good: it is not shown as erased and programmed.
    const SvgDocument first(Path("first.svg"));
    ASSERT_TRUE(first.Parsed());
    EXPECT_EQ(first.Areas().at("bank 0 OTP").sClass, "otp-programmed");
    EXPECT_EQ(first.Areas().at("bank 0, sector 0").sClass, "programmed");
    EXPECT_NE(first.Areas().at("bank 0 OTP").sFill, first.Areas().at("bank 0, sector 0").sFill);
    m_directory.WriteFile("second.hex",
                          IntelHex({{0x7F00, 2}, {0x8003, 0x102}, {0x10000, 8}, {0xF0000010, 0x20}}));
    const ToolRun load =
        Run({"program", Path("second.hex"), "--otp", "--keep-unwritten", "--layout-svg", Path("load.svg")});
    ASSERT_EQ(load.exitCode, 0) << load.sErr;
    const SvgDocument picture(Path("load.svg"));
    ASSERT_TRUE(picture.Parsed());
    const std::pair<const char*, const char*> expected[] = {
        {"bank 0, sector 0", "kept"},       {"bank 0, sector 1", "programmed"},
        {"bank 0, sector 2", "programmed"}, {"bank 0, sector 3", "untouched"},
        {"bank 0 OTP", "unchanged"},        {"bank 7, sector 0", "untouched"},
    };
    for (const auto& [area, fate] : expected) {
        ASSERT_EQ(picture.Areas().count(area), 1u) << area;
        EXPECT_EQ(picture.Areas().at(area).sClass, fate) << area;
    }
    EXPECT_NE(picture.Areas().at("bank 0, sector 0").sFill, picture.Areas().at("bank 0, sector 3").sFill);
    EXPECT_EQ(picture.Areas().count("bank 0 correction bytes"), 1u);

    const ToolRun erase = Run({"erase", "--sectors", "7:2-3", "--layout-svg", Path("erase.svg")});
    ASSERT_EQ(erase.exitCode, 0) << erase.sErr;
    const SvgDocument erased(Path("erase.svg"));
    ASSERT_TRUE(erased.Parsed());
    EXPECT_EQ(erased.Areas().at("bank 7, sector 2").sClass, "erased");
    EXPECT_EQ(erased.Areas().at("bank 7, sector 1").sClass, "untouched");

    const ToolRun info = Run({"info", "--layout-svg", Path("info.svg")});
    ASSERT_EQ(info.exitCode, 0) << info.sErr;
    const SvgDocument map(Path("info.svg"));
    ASSERT_TRUE(map.Parsed());
    size_t untouched = 0;
    for (const auto& [title, area] : map.Areas()) {
        untouched += area.sClass == "untouched" ? 1 : 0;
    }
    EXPECT_EQ(untouched, 43u + 3u) << "every sector and OTP area of the chip, untouched";
}

TEST_F(TolflashLayoutSvgTest, CompareDrawsBothRunsOfItsReport) {
    const ToolRun compare = Run({"compare", "--sectors", "0:0-1", "--fresh", "--profile-report",
                                 Path("report.txt"), "--plot", Path("plot.svg")});
    ASSERT_EQ(compare.exitCode, 0) << compare.sErr;
    const SvgDocument plot(Path("plot.svg"));
    ASSERT_TRUE(plot.Parsed());
    // Two sectors, each with two runs and two figures, give 8 circles.
    EXPECT_EQ(plot.Count("circle"), 2u * 2u * 2u) << "sectors, runs, figures";
    EXPECT_EQ(plot.ByTitle().at("bank 0, sector 1: BCC min moved by 0, limit 4").sClass, "within");

    // Without --profile-report there is nothing to draw, which counts as a usage error.
    const ToolRun refused = Run({"profile", "--sectors", "0:0", "--plot", Path("plot2.svg")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(
        cli_test::Contains(refused.sErr, "--plot draws the profiling report: give --profile-report FILE"))
        << refused.sErr;
}

TEST_F(TolflashLayoutSvgTest, APictureThatCannotBeWrittenIsNamed) {
    const ToolRun info = Run({"info", "--layout-svg", Path("no/such/directory/map.svg")});
    EXPECT_EQ(info.exitCode, 3);
    EXPECT_TRUE(cli_test::Contains(info.sErr, "map.svg: cannot write the picture")) << info.sErr;
}

}  // namespace
