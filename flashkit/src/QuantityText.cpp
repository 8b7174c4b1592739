#include "flashkit/QuantityText.h"

#include "common/TextFormat.h"

namespace flashkit {

std::string ByteText(uint64_t bytes) {
    if (bytes < 1024) {
        return FormatText("%llu B", static_cast<unsigned long long>(bytes));
    }
    if (bytes < 1024 * 1024) {
        return FormatText("%.1f KiB", static_cast<double>(bytes) / 1024);
    }
    return FormatText("%.1f MiB", static_cast<double>(bytes) / (1024 * 1024));
}

std::string CountText(uint64_t count, const char* noun) {
    return FormatText("%llu %s%s", static_cast<unsigned long long>(count), noun, count == 1 ? "" : "s");
}

}  // namespace flashkit
