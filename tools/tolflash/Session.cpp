#include "Session.h"

#include <algorithm>

#include "TargetBackends.h"
#include "toolkit/ToolError.h"
#include "toolkit/ToolLocations.h"

namespace tolflash {

using flashkit::CheckedTreeDirectory;
using flashkit::DescribeDevice;
using toolkit::DefaultLocations;
using toolkit::InputError;

std::string ChosenTreeDirectory(const SettingValues& settings) {
    return CheckedTreeDirectory(settings.ValueOr("tree", DefaultLocations().sTreeDirectory));
}

Session::Session(const SettingValues& settings, Console& console)
    : m_settings(settings),
      m_sTreeDirectory(ChosenTreeDirectory(settings)),
      m_tree(m_sTreeDirectory),
      m_console(console) {
    const TargetBackend& backend = ChosenTargetBackend(settings);
    m_console.ShowPathAs(m_tree.TreeAsThePlugInSeesIt(), m_sTreeDirectory);
    if (settings.Has("trace")) {
        m_pTrace = std::make_unique<TraceFile>(settings.ValueOr("trace", ""));
    }
    m_pTarget = backend.open(settings, m_tree.InstallDirectory(), m_console);
    m_pHost = std::make_unique<ObservingHost>(m_pTarget->Host(), m_console);
}

void Session::ShowTargetOutput() {
    std::string output = m_pTarget->TakeConsoleOutput();
    // Each round takes one line off the front: "a\n\nb" shows a and b, and the empty line between
    // them is dropped. A last piece without LF is shown too, since erase stops at the end of the
    // string.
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
        // When the description is unusable, the first reported error ends the run; otherwise the
        // errors are findings to show and the description is still returned.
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
    m_pTarget->SetProperties(properties);
}

FlashDriver& Session::Connect() {
    // The target is asked for its name and core only now, and the plug-in is loaded before the
    // driver because the driver works on the plug-in's device. The returned reference belongs to
    // the session and ends with it, or with another Connect.
    m_pPlugin = std::make_unique<FlashPlugin>(m_settings.ValueOr("plugin", DefaultLocations().sPlugin),
                                              m_pTarget->Name(), m_pTarget->CpuIsaName(), *m_pHost);
    m_pDriver = std::make_unique<FlashDriver>(m_pPlugin->Device(), *m_pHost, m_console);
    m_pDriver->Connect(m_pTarget->Name());
    return *m_pDriver;
}

}  // namespace tolflash
