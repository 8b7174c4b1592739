#include "Session.h"

#include <algorithm>

#include "GdbServerChoice.h"
#include "toolkit/ToolError.h"
#include "toolkit/ToolLocations.h"

namespace tolflash {

using flashkit::CheckedTreeDirectory;
using flashkit::DescribeDevice;
using toolkit::DefaultLocations;
using toolkit::InputError;
using toolkit::UsageError;

namespace {

// The simulated chip's settings and the board's exclude each other.
void CheckTargetSettings(const SettingValues& settings) {
    const bool board = settings.Has("gdb");
    for (const char* name : {"chip", "state", "fresh", "wait"}) {
        if (board && settings.Has(name)) {
            throw UsageError(std::string("--") + name + " is for the simulated chip; --gdb works on a board");
        }
    }
    for (const char* name : {"gdb-server", "gdb-breakpoints", "gdb-timeout", "core"}) {
        if (!board && settings.Has(name)) {
            throw UsageError(std::string("--") + name +
                             " is for a board behind a GDB server: give --gdb HOST:PORT");
        }
    }
}

}  // namespace

std::string ChosenTreeDirectory(const SettingValues& settings) {
    return CheckedTreeDirectory(settings.ValueOr("tree", DefaultLocations().sTreeDirectory));
}

Session::Session(const SettingValues& settings, Console& console)
    : m_settings(settings),
      m_sTreeDirectory(ChosenTreeDirectory(settings)),
      m_tree(m_sTreeDirectory),
      m_console(console) {
    CheckTargetSettings(settings);
    m_console.ShowPathAs(m_tree.TreeAsThePlugInSeesIt(), m_sTreeDirectory);
    if (settings.Has("trace")) {
        m_pTrace = std::make_unique<TraceFile>(settings.ValueOr("trace", ""));
    }
    m_pTarget = settings.Has("gdb") ? OpenBoard(settings) : OpenChip(settings);
    m_pHost = std::make_unique<ObservingHost>(m_pTarget->Host(), m_console);
}

std::unique_ptr<Target> Session::OpenChip(const SettingValues& settings) {
    SimulatedTargetRequest request;
    request.sChip = settings.ValueOr("chip", "");
    request.sStateFile = settings.ValueOr("state", "");
    request.bFresh = settings.IsOn("fresh");
    request.bWaitForState = settings.IsOn("wait");
    request.sInstallDirectory = m_tree.InstallDirectory();
    return OpenSimulatedTarget(request, [this](const std::string& stateFile, const std::string& otherRun) {
        m_console.Line("waiting for " + otherRun + " to finish with " + stateFile + " ...");
    });
}

// Over a slow link the connection and the identification take seconds: each is announced as it begins.
std::unique_ptr<Target> Session::OpenBoard(const SettingValues& settings) {
    GdbTargetRequest request = GdbTargetRequestOf(settings);
    request.sInstallDirectory = m_tree.InstallDirectory();
    m_console.Line("connecting to the GDB server at " + request.sAddress + " ...");
    std::unique_ptr<Target> board = OpenGdbTarget(request);
    m_console.Line("identifying the device ...");
    return board;
}

void Session::ShowTargetOutput() {
    std::string output = m_pTarget->TakeConsoleOutput();
    for (size_t end; !output.empty(); output.erase(0, end + 1)) {
        end = std::min(output.find('\n'), output.size());
        if (end > 0) {
            m_console.Line(output.substr(0, end));
        }
    }
}

DeviceDescription Session::Describe() {
    DeviceDescription description =
        DescribeDevice(m_pTarget->Host(), m_pTarget->Name(), m_pTarget->CpuIsaName());
    for (const std::string& text : description.vReportedErrors) {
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
