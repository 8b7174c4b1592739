#include "Session.h"

#include <boost/filesystem.hpp>

#include "ToolError.h"
#include "ToolLocations.h"
#include "common/Platform.h"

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

// Keeps what the plug-in's configuration load reports; the rest of what a host sees does not matter there.
class ReportCollector : public HostObserver {
  public:
    void OnMessage(const std::string&) override {}
    void OnReportedError(const std::string& text) override { m_vReported.push_back(text); }
    void OnBeginProgress(const std::string&) override {}
    void OnUpdateProgress(uint32_t, const std::string&) override {}
    void OnEndProgress() override {}

    const std::vector<std::string>& Reported() const { return m_vReported; }

  private:
    std::vector<std::string> m_vReported;
};

}  // namespace

Session::Session(const SettingValues& settings, Console& console)
    : m_settings(settings),
      m_sTreeDirectory(CheckedTreeDirectory(settings.ValueOr("tree", DefaultLocations().sTreeDirectory))),
      m_tree(m_sTreeDirectory),
      m_console(console) {
    m_console.ShowPathAs(m_tree.TreeAsThePlugInSeesIt(), m_sTreeDirectory);
    if (settings.Has("trace")) {
        m_pTrace = std::make_unique<TraceFile>(settings.ValueOr("trace", ""));
    }
    SimulatedTargetRequest request;
    request.sChip = settings.ValueOr("chip", "");
    request.sStateFile = settings.ValueOr("state", "");
    request.bFresh = settings.IsOn("fresh");
    request.bWaitForState = settings.IsOn("wait");
    request.sInstallDirectory = m_tree.InstallDirectory();
    m_pTarget = OpenSimulatedTarget(request, [this](const std::string& stateFile) {
        m_console.Line("waiting for another tolflash run to finish with " + stateFile + " ...");
    });
    m_pHost = std::make_unique<ObservingHost>(m_pTarget->Host(), m_console);
}

DeviceDescription Session::Describe() {
    ReportCollector reports;
    ObservingHost host(m_pTarget->Host(), reports);
    DeviceDescription description = DescribeDevice(host, m_pTarget->Name(), m_pTarget->CpuIsaName());
    for (const std::string& text : reports.Reported()) {
        if (!description.Available()) {
            throw InputError("the configuration tree " + m_sTreeDirectory + " cannot be used: " + text);
        }
        m_console.Warning(text);
    }
    for (const std::string& text : description.vWarnings) {
        m_console.Warning("configuration tree: " + text);
    }
    return description;
}

void Session::SetProperties(const PropertyMap& properties) {
    for (const auto& [name, value] : properties) {
        m_pTarget->SetProperty(name, value);
    }
}

FlashDriver& Session::Connect() {
    m_pPlugin = std::make_unique<FlashPlugin>(m_settings.ValueOr("plugin", DefaultLocations().sPlugin),
                                              m_pTarget->Name(), m_pTarget->CpuIsaName(), *m_pHost);
    m_pDriver = std::make_unique<FlashDriver>(m_pPlugin->Device(), *m_pHost, m_console);
    m_pDriver->Connect(m_pTarget->Name());
    return *m_pDriver;
}

}  // namespace tolflash
