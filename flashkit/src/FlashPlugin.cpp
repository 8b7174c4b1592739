#include "flashkit/FlashPlugin.h"

#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::ExitCode;
using toolkit::ToolError;

FlashPlugin::FlashPlugin(const std::string& path, const std::string& targetName,
                         const std::string& cpuIsaName, IFlashHost& host)
    : m_library(path) {
    using Factory = decltype(&CreateFlashDevice2);
    const auto create = reinterpret_cast<Factory>(m_library.Symbol("CreateFlashDevice2"));
    if (const char* error = create(targetName.c_str(), cpuIsaName.c_str(), "", &host, &m_pDevice)) {
        throw ToolError(ExitCode::kTargetError, path + ": the plug-in cannot create a device: " + error);
    }
}

FlashPlugin::~FlashPlugin() {
    if (m_pDevice != nullptr) {
        m_pDevice->Release();
    }
}

}  // namespace flashkit
