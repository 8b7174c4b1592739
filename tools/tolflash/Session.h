// One run's connection to the target: the installation directory through which the plug-in reads the chosen
// configuration tree, the XML platform, the optional trace file, the simulated target (its state file locked
// for the run) with the observing host in front of it, and the plug-in with its device, made in this order
// and undone in the reverse order (the device is released before the target goes away).
#pragma once

#include <memory>
#include <string>

#include "Console.h"
#include "Settings.h"
#include "flashkit/DeviceDescription.h"
#include "flashkit/FlashDriver.h"
#include "flashkit/FlashPlugin.h"
#include "flashkit/HostProperties.h"
#include "flashkit/ObservingHost.h"
#include "flashkit/Target.h"
#include "flashkit/TraceFile.h"
#include "flashkit/TreeInstallation.h"
#include "flashkit/XmlPlatform.h"

namespace tolflash {

using flashkit::DeviceDescription;
using flashkit::FlashDriver;
using flashkit::FlashPlugin;
using flashkit::ObservingHost;
using flashkit::PropertyMap;
using flashkit::Target;
using flashkit::TraceFile;
using flashkit::TreeInstallation;
using flashkit::XmlPlatform;

// The configuration tree the settings name, else the default one, checked (CheckedTreeDirectory).
std::string ChosenTreeDirectory(const SettingValues& settings);

class Session {
  public:
    // Opens the target that the settings choose from the table of backends (TargetBackends.h): a simulated
    // chip or a board behind a GDB server; and the tree and trace. Throws a usage error for settings of two
    // backends, an input error for a missing configuration tree, an unknown chip or an unusable state or
    // trace file, a target error for a server that cannot be reached.
    Session(const SettingValues& settings, Console& console);

    Target& GetTarget() { return *m_pTarget; }
    ObservingHost& Host() { return *m_pHost; }
    const std::string& TreeDirectory() const { return m_sTreeDirectory; }

    // The description the configuration tree gives of the target, read before any property is set; the
    // validation findings are shown as warnings. Throws an input error naming the tree when the plug-in
    // could not read it.
    DeviceDescription Describe();
    void SetProperties(const PropertyMap& properties);
    // Loads the plug-in (the settings' plugin, else the default one of ToolLocations.h), creates the device
    // and asks whether it is available.
    FlashDriver& Connect();
    // Shows what the target's side has said (a GDB server's console output) as lines of the run.
    void ShowTargetOutput();

  private:
    SettingValues m_settings;
    std::string m_sTreeDirectory;
    TreeInstallation m_tree;
    XmlPlatform m_xmlPlatform;
    std::unique_ptr<TraceFile> m_pTrace;
    std::unique_ptr<Target> m_pTarget;
    std::unique_ptr<ObservingHost> m_pHost;
    std::unique_ptr<FlashPlugin> m_pPlugin;
    std::unique_ptr<FlashDriver> m_pDriver;
    Console& m_console;
};

}  // namespace tolflash
