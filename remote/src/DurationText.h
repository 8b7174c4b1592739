// A time as messages show it: whole seconds as "5 s", anything else as "250 ms".
#pragma once

#include <chrono>
#include <string>

namespace remote {

std::string DurationText(std::chrono::milliseconds duration);

}  // namespace remote
