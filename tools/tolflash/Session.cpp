#include "Session.h"

#include <boost/filesystem.hpp>

#include "ToolError.h"
#include "ToolLocations.h"
#include "boundary/Platform.h"

namespace tolflash {
namespace {

std::string WithSeparator(const std::string& directory) {
    return !directory.empty() && directory.back() != '/' && directory.back() != kPathSeparator
               ? DirectoryPiece(directory)
               : directory;
}

std::string CheckedTreeDirectory(const std::string& directory) {
    const std::string tree = WithSeparator(directory);
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(tree + DirectoryPiece("configs") + "veloBurnConfig.xml", error)) {
        throw InputError("configuration tree not found: " + tree + " has no configs" + kPathSeparator +
                         "veloBurnConfig.xml");
    }
    return tree;
}

}  // namespace

Session::Session(const SettingValues& settings, Console& console)
    : m_settings(settings),
      m_sTreeDirectory(CheckedTreeDirectory(settings.ValueOr("tree", DefaultLocations().sTreeDirectory))),
      m_console(console) {
    if (settings.Has("trace")) {
        m_pTrace = std::make_unique<TraceFile>(settings.ValueOr("trace", ""));
    }
    SimulatedTargetRequest request;
    request.sChip = settings.ValueOr("chip", "");
    request.sStateFile = settings.ValueOr("state", "");
    request.bFresh = settings.IsOn("fresh");
    request.sTreeDirectory = m_sTreeDirectory;
    m_pTarget = OpenSimulatedTarget(request);
    m_pHost = std::make_unique<ObservingHost>(m_pTarget->Host(), m_console);
}

DeviceDescription Session::Describe() {
    return DescribeDevice(m_pTarget->Host(), m_pTarget->Name(), m_pTarget->CpuIsaName());
}

void Session::SetProperties(const PropertyMap& properties) {
    for (const auto& [name, value] : properties) {
        m_pTarget->SetProperty(name, value);
    }
}

FlashDriver& Session::Connect() {
    m_pPlugin = std::make_unique<FlashPlugin>(m_settings.ValueOr("plugin", DefaultLocations().sPlugin),
                                              m_pTarget->Name(), m_pTarget->CpuIsaName(), *m_pHost);
    m_pDriver = std::make_unique<FlashDriver>(m_pPlugin->Device(), m_console);
    m_pDriver->Connect(m_pTarget->Name());
    return *m_pDriver;
}

}  // namespace tolflash
