#include "flashkit/Target.h"

#include <cctype>

#include "toolkit/StateDirectory.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::ExitCode;
using toolkit::ToolError;

void Target::SetProperties(const PropertyMap& properties) {
    for (const auto& [name, value] : properties) {
        Host().SetOption(name, value);
    }
}

void Target::KeepFlashContents() {
    Host().Flush();
}

std::string Target::KeptBytesFile() const {
    std::string name = Name();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') {
            c = '_';
        }
    }
    return toolkit::UserStateFile(name + ".kept");
}

void Target::ResetThrough(hostkit::TargetPort& port, ResetMode mode) {
    try {
        Host().ReleaseTarget();
        port.Reset(mode);
    } catch (const hostkit::PortError& error) {
        throw ToolError(ExitCode::kTargetError, std::string("reset: ") + error.what());
    }
}

}  // namespace flashkit
