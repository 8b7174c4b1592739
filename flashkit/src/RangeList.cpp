#include "flashkit/RangeList.h"

#include <sstream>

#include "common/TextFormat.h"
#include "flash/RangeText.h"
#include "flashkit/NumberText.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::UsageError;

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

void CheckItem(const std::string& item, const std::string& what) {
    const size_t dash = item.find('-');
    if (dash == std::string::npos || item.find('-', dash + 1) != std::string::npos) {
        throw UsageError(what + ": expected LOW-HIGH, not '" + item + "'");
    }
    const uint32_t low = ParseHexNumber(Trimmed(item.substr(0, dash)), what);
    const uint32_t high = ParseHexNumber(Trimmed(item.substr(dash + 1)), what);
    if (low > high) {
        throw UsageError(what + ": '" + item + "' ends before it starts");
    }
}

}  // namespace

std::vector<AddressRange> ReadRangeList(const std::string& text, const std::string& what) {
    std::istringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');) {
        CheckItem(item, what);
    }
    if (!text.empty() && text.back() == ',') {
        throw UsageError(what + ": expected LOW-HIGH after the last ','");
    }
    return ParseRangeText(text);
}

std::string RangeListText(const std::vector<AddressRange>& ranges) {
    std::string text;
    for (const AddressRange& range : ranges) {
        text += FormatText("%s0x%08X-0x%08X", text.empty() ? "" : ",", range.uiLow, range.uiHigh);
    }
    return text;
}

bool RangesHold(const std::vector<AddressRange>& ranges, uint32_t address) {
    for (const AddressRange& range : ranges) {
        if (range.uiLow <= address && address <= range.uiHigh) {
            return true;
        }
    }
    return false;
}

}  // namespace flashkit
