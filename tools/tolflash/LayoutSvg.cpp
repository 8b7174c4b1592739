#include "LayoutSvg.h"

#include <algorithm>
#include <vector>

#include "SvgPicture.h"
#include "common/TextFormat.h"

namespace tolflash {
namespace {

constexpr double kWidth = 960;
constexpr double kLabelWidth = 100;
// 960 - 100 - 20 leaves 840 units for a whole bank, with a margin at the right.
constexpr double kBarWidth = kWidth - kLabelWidth - 20;
constexpr double kRowHeight = 34;
constexpr double kCorrectionHeight = 8;
constexpr double kGap = 14;
constexpr double kLabelFits = 22;  // narrowest sector that shows its number

struct FateStyle {
    SectorFate fate;
    const char* pName;
    const char* pColour;
    const char* pLegend;
};
constexpr FateStyle kStyles[] = {
    {SectorFate::kUntouched, "untouched", "#e0e0e0", "untouched"},
    {SectorFate::kErased, "erased", "#fdd835", "erased"},
    {SectorFate::kProgrammed, "programmed", "#43a047", "erased and programmed"},
    {SectorFate::kUnchanged, "unchanged", "#64b5f6", "unchanged (left out)"},
    {SectorFate::kKept, "kept", "#8e24aa", "programmed, other data kept"},
    {SectorFate::kOtpProgrammed, "otp-programmed", "#d84315", "OTP programmed (for good)"},
};
constexpr double kLegendStep = 170;

// Dereferences the search result without a test for the end, so a new fate has to be added to
// kStyles first.
const FateStyle& StyleOf(SectorFate fate) {
    return *std::find_if(std::begin(kStyles), std::end(kStyles),
                         [&](const FateStyle& style) { return style.fate == fate; });
}

// A zero length is treated as 1, so the range then names just its start address.
std::string Span(uint32_t start, uint32_t length) {
    return FormatText("0x%08X-0x%08X", start,
                      static_cast<uint32_t>(start + std::max<uint32_t>(length, 1) - 1));
}

// One area: a rectangle with its fate's class and colour, its hover text and, when wide enough, a label.
std::string Area(double x, double y, double width, double height, const char* fateClass, const char* colour,
                 const std::string& title, const std::string& label) {
    std::string svg = FormatText(
        "<g><rect class=\"%s\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\" "
        "stroke=\"#555\" "
        "stroke-width=\"0.5\"><title>%s</title></rect>",
        fateClass, x, y, width, height, colour, SvgEscaped(title).c_str());
    // Narrow areas go without a label, but their hover text still identifies them.
    if (!label.empty() && width >= kLabelFits) {
        // SVG places text by its baseline; the extra 3.5 moves 10-unit type down so that it looks
        // centred.
        svg += FormatText("<text x=\"%.2f\" y=\"%.2f\" font-size=\"10\" text-anchor=\"middle\">%s</text>",
                          x + width / 2, y + height / 2 + 3.5, SvgEscaped(label).c_str());
    }
    return svg + "</g>\n";
}

// A sector missing from the map counts as untouched, so callers need to record only what the run
// affected.
SectorFate FateOf(const SectorFates& fates, const std::string& bank, const std::string& number) {
    const auto found = fates.find({bank, number});
    return found == fates.end() ? SectorFate::kUntouched : found->second;
}

std::string SectorArea(const FlashSector& sector, const FlashBank& bank, double y, const SectorFates& fates) {
    // The end is inclusive, hence the 1, added in floating point so that a full 32-bit range
    // cannot wrap. The minimum of 1 keeps the divisions below from dividing by zero.
    const double span = std::max(1.0, static_cast<double>(bank.uiEndAddress) - bank.uiStartAddress + 1);
    // The sector must not start below its bank, as the subtraction is unsigned. In a 2 MiB bank a
    // 16 KiB sector gets 840 / 128 = 6.56 units, too narrow for its number, while a 256 KiB sector
    // gets 105.
    const double x = kLabelWidth + (sector.uiStartAddress - bank.uiStartAddress) / span * kBarWidth;
    const double width = sector.uiLength / span * kBarWidth;
    const FateStyle& style = StyleOf(FateOf(fates, sector.sBank, sector.sNumber));
    const std::string title = "bank " + sector.sBank + ", sector " + sector.sNumber + ": " +
                              Span(sector.uiStartAddress, sector.uiLength) + ", " + style.pName;
    return Area(x, y, width, kRowHeight, style.pName, style.pColour, title, sector.sNumber);
}

std::string BankRows(const DeviceDescription& device, const SectorFates& fates, double& y) {
    std::string svg;
    for (const FlashBank& bank : device.vBanks) {
        svg += FormatText("<text x=\"8\" y=\"%.2f\" font-size=\"12\">bank %s</text>\n",
                          y + kRowHeight / 2 + 4, SvgEscaped(bank.sNumber).c_str());
        for (const FlashSector& sector : device.vSectors) {
            // OTP areas are left to OtpRow, as they have no place on the bank's scale.
            if (sector.sBank == bank.sNumber && sector.sNumber != "-1") {
                svg += SectorArea(sector, bank, y, fates);
            }
        }
        y += kRowHeight + 2;
        // The correction strip spans the full bar whatever its length, and carries no fate.
        svg += Area(kLabelWidth, y, kBarWidth, kCorrectionHeight, "correction", "#bdbdbd",
                    "bank " + bank.sNumber + " correction bytes: " +
                        Span(bank.uiCorrectionStartAddress,
                             bank.uiCorrectionEndAddress - bank.uiCorrectionStartAddress + 1),
                    "");
        y += kCorrectionHeight + kGap;
    }
    return svg;
}

std::string OtpRow(const DeviceDescription& device, const SectorFates& fates, double& y) {
    std::vector<const FlashSector*> areas;
    for (const FlashSector& sector : device.vSectors) {
        if (sector.sNumber == "-1") {
            areas.push_back(&sector);
        }
    }
    // Without OTP areas `y` stays put, so the legend moves up and no gap is left.
    if (areas.empty()) {
        return "";
    }
    std::string svg =
        FormatText("<text x=\"8\" y=\"%.2f\" font-size=\"12\">OTP</text>\n", y + kRowHeight / 2 + 4);
    // OTP areas share the bar equally and are not drawn to scale.
    const double width = kBarWidth / static_cast<double>(areas.size());
    for (size_t i = 0; i < areas.size(); ++i) {
        const FlashSector& area = *areas[i];
        const FateStyle& style = StyleOf(FateOf(fates, area.sBank, area.sNumber));
        svg += Area(
            kLabelWidth + width * static_cast<double>(i), y, width, kRowHeight, style.pName, style.pColour,
            "bank " + area.sBank + " OTP: " + Span(area.uiStartAddress, area.uiLength) + ", " + style.pName,
            "bank " + area.sBank);
    }
    y += kRowHeight + kGap;
    return svg;
}

std::string Legend(double& y) {
    std::string svg;
    double x = kLabelWidth;
    for (const FateStyle& style : kStyles) {
        svg += FormatText(
            "<rect x=\"%.2f\" y=\"%.2f\" width=\"12\" height=\"12\" fill=\"%s\" stroke=\"#555\" "
            "stroke-width=\"0.5\"/><text x=\"%.2f\" y=\"%.2f\" font-size=\"11\">%s</text>\n",
            x, y, style.pColour, x + 16, y + 10, style.pLegend);
        x += kLegendStep;
        if (x + kLegendStep > kWidth) {
            x = kLabelWidth;
            y += 20;
        }
    }
    y += x == kLabelWidth ? 4 : 24;
    return svg;
}

}  // namespace

const char* FateName(SectorFate fate) {
    return StyleOf(fate).pName;
}

std::string LayoutSvg(const DeviceDescription& device, const SectorFates& fates, const std::string& caption) {
    // The body is built before the document because the final `y` is known only then. One bank
    // without OTP areas gives 40 + 36 + 22 + 24 = 122.
    double y = 40;
    std::string body = BankRows(device, fates, y);
    body += OtpRow(device, fates, y);
    body += Legend(y);
    return SvgDocument(kWidth, y, caption, body);
}

}  // namespace tolflash
