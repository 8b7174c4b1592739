#include "VersionReport.h"

#include "common/TextFormat.h"
#include "config/TreeContents.h"
#include "flashkit/XmlPlatform.h"
#include "hostkit/ElfProgram.h"
#include "image/FileBytes.h"
#include "toolkit/ToolLocations.h"

namespace tolflash {

using flashkit::XmlPlatform;
using toolkit::DefaultLocations;
using toolkit::ToolLocations;

namespace {

std::string PluginLine(const ToolLocations& locations) {
    const std::string line = "plug-in: " + locations.sPlugin;
    try {
        const image::FileBytes file(locations.sPlugin);
        const image::ByteView bytes = file.View();
        const std::string id = hostkit::ReadElfBuildId(bytes.data(), bytes.size());
        return line + (id.empty() ? " (no build id)" : " (build id " + id + ")");
    } catch (const std::exception& error) {
        return line + " (cannot be read: " + error.what() + ")";
    }
}

std::string TreeLines(const ToolLocations& locations) {
    std::string text = "configuration tree: " + locations.sTreeDirectory;
    try {
        const XmlPlatform xmlPlatform;
        const layout::TreeContents contents = layout::ReadTreeContents(locations.sTreeDirectory);
        if (contents.vLibraries.empty()) {
            return text + "\n  no algorithm library listed";
        }
        for (const LibraryInfo& library : contents.vLibraries) {
            text += FormatText("\n  library %s, version 0x%04X", library.sName.c_str(), library.uiVersion);
        }
        return text;
    } catch (const std::exception& error) {
        return text + "\n  cannot be read: " + error.what();
    }
}

}  // namespace

std::string VersionText() {
    std::string text = std::string("tolflash ") + TOLFLASH_VERSION;
    try {
        const ToolLocations& locations = DefaultLocations();
        text += "\n" + PluginLine(locations) + "\n" + TreeLines(locations);
    } catch (const std::exception& error) {
        text += std::string("\n(the plug-in and the tree cannot be found: ") + error.what() + ")";
    }
    return text;
}

}  // namespace tolflash
