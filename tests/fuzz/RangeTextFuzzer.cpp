// The range and number texts. The plug-in's ParseRangeText reads any text without throwing, and its ranges
// read back from the text tolflash writes for them. tolflash's readers either throw a usage error that starts
// with the name they were given, or agree with the plug-in: a range list it takes gives the plug-in one range
// per item, each ending at or after its start, and a hex number it takes is the number the plug-in reads from
// the same text. The first byte chooses the largest number ParseNumber may take, one of those tolflash uses.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "flash/HexNumber.h"
#include "flash/RangeText.h"
#include "flashkit/NumberText.h"
#include "flashkit/RangeList.h"
#include "toolkit/ToolError.h"

namespace {

constexpr uint64_t kMaximums[] = {UINT32_MAX, uint64_t{1} << 32, INT32_MAX / 30, UINT16_MAX, UINT8_MAX, 0};

bool SameRanges(const std::vector<AddressRange>& a, const std::vector<AddressRange>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const AddressRange& x, const AddressRange& y) {
                          return x.uiLow == y.uiLow && x.uiHigh == y.uiHigh;
                      });
}

bool Ordered(const AddressRange& range) {
    return range.uiLow <= range.uiHigh;
}

// Runs `read`; true when it gave its result, false for a usage error starting with "<what>: ".
template <typename Read>
bool Reads(const std::string& what, Read&& read) {
    try {
        read();
        return true;
    } catch (const toolkit::ToolError& error) {
        FUZZ_CHECK(error.Code() == toolkit::ExitCode::kUsageError, error.what());
        FUZZ_CHECK(std::string(error.what()).rfind(what + ": ", 0) == 0, error.what());
        return false;
    }
}

void CheckPluginRanges(const std::vector<AddressRange>& ranges) {
    const std::string written = flashkit::RangeListText(ranges);
    FUZZ_CHECK(SameRanges(ParseRangeText(written), ranges),
               "the plug-in reads other ranges from the text written for them");
    const bool taken = Reads("--range", [&] { flashkit::ReadRangeList(written, "--range"); });
    FUZZ_CHECK(taken == std::all_of(ranges.begin(), ranges.end(), Ordered),
               "tolflash judges the written ranges otherwise than by their order: " + written);
}

void CheckRangeList(const std::string& text, const std::vector<AddressRange>& pluginRanges) {
    std::vector<AddressRange> ranges;
    if (!Reads("--range", [&] { ranges = flashkit::ReadRangeList(text, "--range"); })) {
        return;
    }
    FUZZ_CHECK(SameRanges(ranges, pluginRanges), "tolflash and the plug-in read different ranges");
    const size_t items =
        text.empty() ? 0 : static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1;
    FUZZ_CHECK(ranges.size() == items, "the plug-in sees another number of ranges than the items taken");
    FUZZ_CHECK(std::all_of(ranges.begin(), ranges.end(), Ordered),
               "a range taken that ends before it starts");
}

void CheckNumbers(const std::string& text, uint64_t maximum) {
    uint32_t hex = 0;
    const bool hexTaken = Reads("--base", [&] { hex = flashkit::ParseHexNumber(text, "--base"); });
    if (hexTaken) {
        uint32_t pluginValue = ~hex;
        FUZZ_CHECK(ReadHexNumber(text, pluginValue) && pluginValue == hex,
                   "the plug-in reads another hex number");
    }
    uint64_t number = 0;
    if (!Reads("--length", [&] { number = flashkit::ParseNumber(text, "--length", maximum); })) {
        return;
    }
    FUZZ_CHECK(number <= maximum, "a number above the maximum");
    const bool hexPrefixed = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    FUZZ_CHECK(!hexPrefixed || !hexTaken || number == hex, "0x numbers read otherwise as hex");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint64_t maximum = kMaximums[data[0] % (sizeof(kMaximums) / sizeof(kMaximums[0]))];
    const std::string text = fuzz::Text(data + 1, size - 1);
    const std::vector<AddressRange> pluginRanges = ParseRangeText(text);
    CheckPluginRanges(pluginRanges);
    CheckRangeList(text, pluginRanges);
    CheckNumbers(text, maximum);
    return 0;
}
