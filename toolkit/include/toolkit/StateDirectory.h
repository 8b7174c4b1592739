// Where simulated chips keep their flash between runs: the user's state directory (XDG on Linux, the local
// application data folder on Windows).
#pragma once

#include <string>

namespace toolkit {

// The default state file of a chip: <user state directory>/tolflash/<chip>.state.
std::string DefaultStateFile(const std::string& chipName);
// <user state directory>/tolflash/<name>.
std::string UserStateFile(const std::string& name);

}  // namespace toolkit
