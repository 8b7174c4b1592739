/*
 * Builds state file paths from environment variables, read anew on each call. Outside Windows,
 * XDG_STATE_HOME wins; otherwise .local/state under HOME is used, so chip "a" gets
 * .local/state/tolflash/a.state there.
 */
#include "toolkit/StateDirectory.h"

#include <cstdlib>

#include "common/Platform.h"

namespace toolkit {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, so unset and empty XDG_STATE_HOME both fall back to HOME.
    return value != nullptr ? value : "";
}

std::string UserStateDirectory() {
#if defined(_WIN32)
    return DirectoryPiece(Environment("LOCALAPPDATA"));
#else
    const std::string state = Environment("XDG_STATE_HOME");
    if (!state.empty()) {
        return DirectoryPiece(state);
    }
    return DirectoryPiece(Environment("HOME")) + DirectoryPiece(".local") + DirectoryPiece("state");
#endif
}

}  // namespace

std::string DefaultStateFile(const std::string& chipName) {
    return UserStateFile(chipName + ".state");
}

std::string UserStateFile(const std::string& name) {
    return UserStateDirectory() + DirectoryPiece("tolflash") + name;
}

}  // namespace toolkit
