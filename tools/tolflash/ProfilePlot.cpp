#include "ProfilePlot.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "SvgPicture.h"
#include "common/TextFormat.h"

namespace tolflash {
namespace {

constexpr double kWidth = 960;
constexpr double kLeft = 70;
constexpr double kPlotWidth = kWidth - kLeft - 20;
constexpr double kPanelHeight = 170;
// Room beneath a panel for its sector labels, turned by kLabelAngle.
constexpr double kPanelGap = 60;
constexpr double kLabelSize = 9;
constexpr double kLabelAngle = -60;
// How far apart turned labels stand at least: a line of their text.
constexpr double kLeastLabelSpacing = 11;
// Figures beyond any a flash cell gives are drawn at this size, so that the scale never overflows.
constexpr double kLargestDrawn = 1e12;

// Sums and quotients of large finite figures can reach infinity; the clamp brings that back to a
// finite size too, so the scales and coordinates stay computable.
double Drawable(double value) {
    return std::clamp(value, -kLargestDrawn, kLargestDrawn);
}
// Indexed by run, the first run at 0. ProfilePlotSvg draws at most two runs, which these two
// colours cover.
constexpr const char* kRunColours[] = {"#1e88e5", "#fb8c00"};
constexpr const char* kFailing = "#e53935";

std::string SectorName(const ProfileRow& row) {
    return "bank " + row.sBank + ", sector " + row.sSector;
}

// The sectors every run measured, as each run's rows.
std::vector<std::vector<const ProfileRow*>> MeasuredSectors(const ProfileReport& report) {
    // Needs at least one run, since front() is taken unchecked; ReadProfileReport throws rather
    // than return none.
    std::vector<std::vector<const ProfileRow*>> sectors;
    for (const ProfileRow& row : report.vRuns.front()) {
        std::vector<const ProfileRow*> runs;
        for (const std::vector<ProfileRow>& run : report.vRuns) {
            const auto found = std::find_if(run.begin(), run.end(), [&](const ProfileRow& other) {
                return other.sBank == row.sBank && other.sSector == row.sSector && other.bMeasured;
            });
            if (found != run.end()) {
                runs.push_back(&*found);
            }
        }
        // A run without the sector adds no entry, which would shift the later ones. Demanding as
        // many entries as runs keeps index and run in step: a sector measured in one of two runs
        // gives 1 against 2 and is left out.
        if (row.bMeasured && runs.size() == report.vRuns.size()) {
            sectors.push_back(runs);
        }
    }
    return sectors;
}

// Member pointers let one FigurePanel draw either group of figures from the same rows.
struct Figure {
    const char* pName;
    double ProfileRow::*pMin;
    double ProfileRow::*pMax;
    double ProfileRow::*pMean;
    double ProfileRow::*pStdDev;
};
constexpr Figure kFigures[] = {
    {"VT", &ProfileRow::dVtMin, &ProfileRow::dVtMax, &ProfileRow::dVtMean, &ProfileRow::dVtStdDev},
    {"BCC", &ProfileRow::dBccMin, &ProfileRow::dBccMax, &ProfileRow::dBccMean, &ProfileRow::dBccStdDev},
};

// The title, border and scale shared by the panels. unitLine is finished SVG that is appended as
// it is, such as the limit line of ChangePanel.
std::string Frame(double top, const std::string& title, double maximum, const std::string& unitLine) {
    std::string svg = FormatText(
        "<text x=\"%.1f\" y=\"%.1f\" font-size=\"13\" font-weight=\"bold\">%s</text>\n"
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#9e9e9e\"/>\n",
        kLeft, top - 8, SvgEscaped(title).c_str(), kLeft, top, kPlotWidth, kPanelHeight);
    // Five labels from the bottom up, since y grows downwards in SVG: a maximum of 40 gives 0, 10,
    // 20, 30 and 40.
    for (int tick = 0; tick <= 4; ++tick) {
        const double y = top + kPanelHeight - kPanelHeight * tick / 4;
        svg += FormatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" text-anchor=\"end\">%g</text>\n",
                          kLeft - 6, y + 3, maximum * tick / 4);
    }
    return svg + unitLine;
}

using MeasuredSector = std::vector<const ProfileRow*>;

// The width each sector has on the x-axis.
double SlotWidth(const std::vector<MeasuredSector>& sectors) {
    return kPlotWidth / static_cast<double>(std::max<size_t>(sectors.size(), 1));
}

// The sector names beneath a panel, turned so that neighbours never run into each other; where the sectors
// stand closer than a line of the labels, only every n-th is named (the first one always).
std::string SectorLabels(const std::vector<MeasuredSector>& sectors, double top) {
    const double slot = SlotWidth(sectors);
    const auto step = static_cast<size_t>(std::max(1.0, std::ceil(kLeastLabelSpacing / slot)));
    std::string svg;
    for (size_t s = 0; s < sectors.size(); s += step) {
        const double x = kLeft + slot * static_cast<double>(s) + slot / 2;
        const double y = top + kPanelHeight + 10;
        svg += FormatText(
            "<text class=\"sector\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"end\" "
            "transform=\"rotate(%g %.1f %.1f)\">%s:%s</text>\n",
            x, y, kLabelSize, kLabelAngle, x, y, SvgEscaped(sectors[s][0]->sBank).c_str(),
            SvgEscaped(sectors[s][0]->sSector).c_str());
    }
    return svg;
}

// The figures of every run, per sector.
std::string FigurePanel(const Figure& figure, const std::vector<std::vector<const ProfileRow*>>& sectors,
                        size_t runs, double top) {
    double maximum = 1;
    for (const auto& sector : sectors) {
        for (const ProfileRow* row : sector) {
            maximum = std::max(
                {maximum, Drawable(row->*figure.pMax), Drawable(row->*figure.pMean + row->*figure.pStdDev)});
        }
    }
    maximum = std::ceil(maximum / 4) * 4;
    std::string svg =
        Frame(top, std::string(figure.pName) + ": minimum to maximum, mean and one standard deviation",
              maximum, "");
    const double slot = SlotWidth(sectors);
    const double barWidth = std::min(18.0, slot / static_cast<double>(runs + 1));
    const auto yOf = [&](double value) {
        return top + kPanelHeight - Drawable(value) / maximum * kPanelHeight;
    };
    for (size_t s = 0; s < sectors.size(); ++s) {
        for (size_t r = 0; r < runs; ++r) {
            const ProfileRow& row = *sectors[s][r];
            const double x = kLeft + slot * static_cast<double>(s) + slot / 2 +
                             (static_cast<double>(r) - static_cast<double>(runs - 1) / 2) * barWidth;
            const std::string title = FormatText(
                "%s, run %zu: %s min %g, max %g, mean %g, deviation %g", SectorName(row).c_str(), r + 1,
                figure.pName, row.*figure.pMin, row.*figure.pMax, row.*figure.pMean, row.*figure.pStdDev);
            const double mean = yOf(row.*figure.pMean);
            svg += FormatText(
                "<g class=\"run%zu\"><title>%s</title>"
                "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" opacity=\"0.45\"/>"
                "<line x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>"
                "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"%s\"/></g>\n",
                r + 1, SvgEscaped(title).c_str(), x - barWidth / 2, yOf(row.*figure.pMax), barWidth,
                std::max(1.0, yOf(row.*figure.pMin) - yOf(row.*figure.pMax)), kRunColours[r % 2], x, x,
                yOf(row.*figure.pMean - row.*figure.pStdDev), yOf(row.*figure.pMean + row.*figure.pStdDev),
                kRunColours[r % 2], x, mean, kRunColours[r % 2]);
        }
    }
    return svg + SectorLabels(sectors, top);
}

// Pairs a figure with the limit that applies to it; the order of kChanges is the order of the bars
// within a sector.
struct Change {
    const char* pName;
    double ProfileRow::*pValue;
    double ProfileLimits::*pLimit;
};
constexpr Change kChanges[] = {
    {"VT min", &ProfileRow::dVtMin, &ProfileLimits::dVtMin},
    {"VT mean", &ProfileRow::dVtMean, &ProfileLimits::dVtMean},
    {"BCC min", &ProfileRow::dBccMin, &ProfileLimits::dBccMin},
    {"BCC mean", &ProfileRow::dBccMean, &ProfileLimits::dBccMean},
};

// How far each compared figure moved from the first run to the second, as a share of its limit.
std::string ChangePanel(const ProfileLimits& limits,
                        const std::vector<std::vector<const ProfileRow*>>& sectors, double top) {
    const auto share = [&](const std::vector<const ProfileRow*>& sector, const Change& change) {
        const double limit = limits.*change.pLimit;
        const double moved = std::fabs(sector[0]->*change.pValue - sector[1]->*change.pValue);
        return Drawable(limit > 0 ? moved / limit : moved > 0 ? 2.0 : 0.0);
    };
    double maximum = 1.5;
    for (const auto& sector : sectors) {
        for (const Change& change : kChanges) {
            maximum = std::max(maximum, share(sector, change));
        }
    }
    maximum = std::ceil(maximum * 2) / 2;
    const auto yOf = [&](double value) {
        return top + kPanelHeight - Drawable(value) / maximum * kPanelHeight;
    };
    std::string svg = Frame(
        top, "change between the runs as a share of its limit (VT min, VT mean, BCC min, BCC mean)", maximum,
        FormatText("<line class=\"limit\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                   "stroke-dasharray=\"6,4\"><title>the limit</title></line>\n",
                   kLeft, kLeft + kPlotWidth, yOf(1), yOf(1), kFailing));
    const double slot = SlotWidth(sectors);
    const double barWidth = std::min(14.0, slot / 5);
    for (size_t s = 0; s < sectors.size(); ++s) {
        for (size_t c = 0; c < 4; ++c) {
            const Change& change = kChanges[c];
            const double value = share(sectors[s], change);
            const bool failing = value > 1;
            const double x =
                kLeft + slot * static_cast<double>(s) + slot / 2 + (static_cast<double>(c) - 1.5) * barWidth;
            const std::string title =
                FormatText("%s: %s moved by %g, limit %g%s", SectorName(*sectors[s][0]).c_str(), change.pName,
                           std::fabs(sectors[s][0]->*change.pValue - sectors[s][1]->*change.pValue),
                           limits.*change.pLimit, failing ? ", beyond the limit" : "");
            svg += FormatText(
                "<rect class=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                "fill=\"%s\"><title>%s</title>"
                "</rect>\n",
                failing ? "failing" : "within", x - barWidth / 2, yOf(value), barWidth * 0.9,
                std::max(0.5, yOf(0) - yOf(value)), failing ? kFailing : "#7cb342",
                SvgEscaped(title).c_str());
        }
    }
    return svg + SectorLabels(sectors, top);
}

}  // namespace

std::string ProfilePlotSvg(const ProfileReport& report, const std::string& caption) {
    const std::vector<std::vector<const ProfileRow*>> sectors = MeasuredSectors(report);
    // Later runs are not drawn, yet MeasuredSectors still requires a sector to be measured in
    // them.
    const size_t runs = std::min<size_t>(report.vRuns.size(), 2);
    double top = 50;
    std::string body;
    for (const Figure& figure : kFigures) {
        body += FigurePanel(figure, sectors, runs, top);
        top += kPanelHeight + kPanelGap;
    }
    // Limits alone are not enough, because ChangePanel reads the second row of every sector.
    if (runs == 2 && report.limits) {
        body += ChangePanel(*report.limits, sectors, top);
        top += kPanelHeight + kPanelGap;
    }
    // top already lies one gap below the last panel, so the legend goes into that gap, under the
    // sector labels. Two panels end with top at 50 + 2 * 220 = 490, which puts the squares at 470;
    // the same top then sizes the document.
    for (size_t r = 0; r < runs; ++r) {
        body += FormatText(
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"12\" fill=\"%s\"/><text x=\"%.1f\" "
            "y=\"%.1f\" font-size=\"11\">%s</text>\n",
            kLeft + 190 * static_cast<double>(r), top - 20, kRunColours[r],
            kLeft + 190 * static_cast<double>(r) + 16, top - 10,
            r == 0 ? (runs == 2 ? "first run (baseline)" : "the run") : "second run");
    }
    return SvgDocument(kWidth, top, caption, body);
}

}  // namespace tolflash
