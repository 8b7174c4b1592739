// The `list` command's report: what tolflash can work on without a board. The shipped simulated chips, each
// identified by the tree as the plug-in identifies it (its part, core and byte order), and the device
// descriptions the tree holds with their parts and banks; as text lines and as fields of the JSON result.
#pragma once

#include <toml++/toml.h>
#include <string>

#include "Console.h"

namespace tolflash {

// `treeDirectory` is checked (CheckedTreeDirectory) and ends in a separator; the XML platform is initialised.
// Throws an input error when the tree's veloBurnConfig.xml cannot be read.
void ReportSupport(const std::string& treeDirectory, Console& console, toml::table& result);

}  // namespace tolflash
