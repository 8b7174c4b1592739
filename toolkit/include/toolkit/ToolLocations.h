// Where a tool finds the plug-in, the configuration tree and the simulated chips when the command line
// names none: run from the build's directory of tools, the ones built there; installed, the ones installed
// with it, found relative to its own executable so that the installation can be moved.
#pragma once

#include <string>

namespace toolkit {

struct ToolLocations {
    std::string sPlugin;          // the plug-in library file
    std::string sTreeDirectory;   // the configuration tree (.../tolvaric/flash/), ending in a separator
    std::string sChipsDirectory;  // the chip files (<name>.toml), ending in a separator
};

// Found on first use; throws when the executable's own path cannot be determined.
const ToolLocations& DefaultLocations();

// The running executable's own file (how a tool starts itself again, once per board); throws when it cannot
// be determined.
std::string OwnExecutable();

}  // namespace toolkit
