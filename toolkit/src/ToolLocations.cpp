// The build gives the installed layout as paths relative to the installed executable's directory, written
// with '/' (TOOLKIT_INSTALLED_PLUGIN_DIR, TOOLKIT_INSTALLED_TREE, TOOLKIT_INSTALLED_CHIPS), and where it
// puts the tools and the plug-in itself (TOOLKIT_BUILT_TOOLS_DIRECTORY, TOOLKIT_BUILT_PLUGIN).
#include "toolkit/ToolLocations.h"

#if defined(_WIN32)
// Without the min and max macros, which would break std::min below (MinGW's libstdc++ defines it alike).
#define NOMINMAX 1
#include <windows.h>
// winbase.h defines Yield() as a macro, which would rename IFlashHost::Yield in the headers below.
#undef Yield
#endif

#include <algorithm>
#include <boost/filesystem.hpp>
#include <stdexcept>
#include <vector>

#include "common/Platform.h"
#include "sim/ChipDescription.h"
#include "sim/SimHost.h"

namespace toolkit {
namespace {

// `base` followed by each piece of `relative` ('/'-separated), ending in a separator.
std::string Below(const std::string& base, const std::string& relative) {
    std::string text = base;
    for (std::string::size_type start = 0; start < relative.size();) {
        const std::string::size_type end = std::min(relative.find('/', start), relative.size());
        if (end > start) {
            text += DirectoryPiece(relative.substr(start, end - start));
        }
        start = end + 1;
    }
    return text;
}

ToolLocations FindLocations() {
    const boost::filesystem::path directory = boost::filesystem::path(OwnExecutable()).parent_path();
    boost::system::error_code error;
    if (boost::filesystem::equivalent(directory, TOOLKIT_BUILT_TOOLS_DIRECTORY, error)) {
        return {TOOLKIT_BUILT_PLUGIN, sim::BuiltTreeDirectory(), sim::ShippedChipsDirectory()};
    }
    const std::string base = DirectoryPiece(directory.string());
    return {Below(base, TOOLKIT_INSTALLED_PLUGIN_DIR) + TOOLKIT_PLUGIN_FILE,
            Below(base, TOOLKIT_INSTALLED_TREE), Below(base, TOOLKIT_INSTALLED_CHIPS)};
}

}  // namespace

std::string OwnExecutable() {
#if defined(_WIN32)
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            throw std::runtime_error("cannot find tolflash's own path (error " +
                                     std::to_string(GetLastError()) + ")");
        }
        if (length < buffer.size()) {
            return std::string(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    return boost::filesystem::read_symlink("/proc/self/exe").string();
#endif
}

const ToolLocations& DefaultLocations() {
    static const ToolLocations locations = FindLocations();
    return locations;
}

}  // namespace toolkit
