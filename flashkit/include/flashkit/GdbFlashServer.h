// What a GDB server adds so that GDB's own load programs Tolvaric flash through the plug-in: the memory map
// of the device the plug-in identifies (qXfer:memory-map:read), and the flash packets (vFlashErase,
// vFlashWrite, vFlashDone), whose vFlashDone runs one program load through the plug-in, erasing the sectors
// it writes ("Necessary Sectors Only (for Program Load)") and verifying as the user's verify setting says.
// A proxy serves them in front of a board's GDB server, the simulated chip's server for its chip; each opens
// the target for one request at a time, between two of GDB's requests, and closes it after.
//
// The device is identified once, at the qSupported reply (or the first of these packets, for a client that
// sends none); for a target whose device the configuration tree does not describe, the reply offers no
// memory map of its own and none of these packets is answered here (the caller passes them on, or answers
// them as it would without), since a GDB that was offered a map goes wrong on the empty reply to its request
// for it. The load's progress and a failure's text are progress events; GDB is told only OK or E01, since it
// takes console output ('O' packets) for the reply itself while it waits for the reply to vFlashDone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flashkit/DeviceDescription.h"
#include "flashkit/HostProperties.h"
#include "flashkit/LoadShape.h"
#include "flashkit/ProgressEvents.h"
#include "flashkit/Target.h"
#include "flashkit/TreeInstallation.h"
#include "flashkit/XmlPlatform.h"
#include "image/Image.h"
#include "remote/FlashPackets.h"

namespace flashkit {

// Opens the target for one request, its host reporting `installDirectory` (which ends in a separator) from
// GetInstallDirectory. Throws hostkit::PortError or a ToolError.
using TargetOpener = std::function<std::unique_ptr<Target>(const std::string& installDirectory)>;

// What a flash server works with, as the host's options give it.
struct FlashServerSettings {
    std::string sTreeDirectory;  // the configuration tree, checked, ending in a separator
    std::string sPlugin;         // the plug-in library file
    // The host properties the options give for the identified device (--otp and the verify setting among
    // them); throws a usage error for settings that the device's properties refuse.
    std::function<PropertyMap(const DeviceDescription&)> hostProperties;
};

// The plug-in that `settings` name, checked before any client comes: throws an input error for one that
// cannot be loaded.
void CheckGdbFlashSupport(const FlashServerSettings& settings);

class GdbFlashServer {
  public:
    // The load's progress and a failure's text go to `events`.
    GdbFlashServer(FlashServerSettings settings, TargetOpener open, ProgressEvents& events);

    // The server's qSupported reply (expanded) as the client gets it: with qXfer:memory-map:read+ once the
    // device is identified.
    std::string Supported(std::string_view reply);
    // The reply to `packet` (its payload as sent), or nullopt for a packet that is not served here.
    std::optional<std::string> Answer(std::string_view packet);
    // Both throw a usage or input error for settings that the device's properties refuse or a plug-in that
    // cannot be loaded; a target that fails is shown as a warning and leaves the packets unserved.

  private:
    bool Identified();
    bool Identify();
    // Shows why the device is not identified; false.
    bool Unidentified(const std::string& reason);
    bool Load(const std::vector<remote::FlashBlock>& blocks);
    // One program load of the pieces through the plug-in in blocks of `shape`, unchanged sectors left out;
    // its summary line.
    std::string LoadOnTarget(Target& target, const std::vector<image::ImageBlock>& pieces,
                             const LoadShape& shape);
    void ShowTargetOutput(Target& target);

    FlashServerSettings m_settings;
    TargetOpener m_open;
    ProgressEvents& m_events;
    TreeInstallation m_tree;
    XmlPlatform m_xmlPlatform;
    std::optional<bool> m_identified;
    DeviceDescription m_description;
    PropertyMap m_properties;
    std::string m_sMemoryMap;
    std::unique_ptr<remote::FlashPackets> m_pPackets;
};

}  // namespace flashkit
