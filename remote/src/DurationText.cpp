/*
 * Picks the unit by divisibility: 5000 ms gives "5 s", 1500 ms stays "1500 ms", and 0 gives "0 s".
 */
#include "DurationText.h"

#include "common/TextFormat.h"

namespace remote {

std::string DurationText(std::chrono::milliseconds duration) {
    const long long milliseconds = duration.count();
    if (milliseconds % 1000 == 0) {
        return FormatText("%lld s", milliseconds / 1000);
    }
    return FormatText("%lld ms", milliseconds);
}

}  // namespace remote
