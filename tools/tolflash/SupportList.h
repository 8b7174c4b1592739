// The `list` command's report: what tolflash can work on without a board. The shipped simulated chips, each
// identified by the tree as the plug-in identifies it (its part, core and byte order), and the device
// descriptions the tree holds with their parts and banks; shown as text lines while it is read, and kept as
// a listing from which the JSON result's fields are written.
#pragma once

#include <toml++/toml.h>

#include <optional>
#include <string>
#include <vector>

#include "Console.h"
#include "config/TreeContents.h"
#include "sim/ChipDescription.h"

namespace tolflash {

// A shipped chip and how the tree identifies it, or why it cannot be read or would not be worked on.
struct ChipEntry {
    std::string sName;
    std::optional<sim::ChipDescription> chip;
    std::string sPart;
    std::string sConfigFile;
    std::string sProblem;           // as the reader said it
    std::string sPresentedProblem;  // as the run's lines show it
};

struct SupportListing {
    std::optional<std::vector<ChipEntry>> chips;  // once every chip is read
    std::string sTreeDirectory;
    std::optional<layout::TreeContents> tree;  // once the tree is read
};

// `treeDirectory` is checked (CheckedTreeDirectory) and ends in a separator; the XML platform is initialised.
// Fills `listing` as it goes. Throws an input error when the tree's veloBurnConfig.xml cannot be read.
void ListSupport(const std::string& treeDirectory, Console& console, SupportListing& listing);

// The fields chips, tree, descriptions and libraries, as far as the listing got.
void AddSupportJson(const SupportListing& listing, toml::table& result);

}  // namespace tolflash
