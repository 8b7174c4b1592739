#include "flashkit/GdbFlashServer.h"

#include <chrono>

#include "flashkit/AlgorithmFileCheck.h"
#include "flashkit/AlgorithmKind.h"
#include "flashkit/CloseBlocks.h"
#include "flashkit/CoreRegisterGuard.h"
#include "flashkit/DynamicLibrary.h"
#include "flashkit/FlashDriver.h"
#include "flashkit/FlashMemoryMap.h"
#include "flashkit/FlashOptions.h"
#include "flashkit/FlashPlugin.h"
#include "flashkit/LoadPlan.h"
#include "flashkit/LoadSummary.h"
#include "flashkit/ObservingHost.h"
#include "flashkit/ProgramLoad.h"
#include "image/Image.h"
#include "remote/DocumentRead.h"
#include "remote/MemoryMapXml.h"
#include "tolvaric/PropertyNames.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::ExitCode;
using toolkit::ToolError;

namespace {

constexpr std::string_view kMemoryMapRead = "qXfer:memory-map:read::";
constexpr std::string_view kFlashPacket = "vFlash";
constexpr const char* kLoadSource = "GDB's load";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The properties of a load from GDB: whatever the options say, it programs (never only verifies), erases
// the sectors it writes, works on no ranges and resets nothing when the plug-in connects.
PropertyMap LoadProperties(const FlashServerSettings& settings, const DeviceDescription& description) {
    PropertyMap properties = settings.hostProperties(description);
    properties[tolvaric::kFlashProgramVerifyOnly] = "0";
    properties[tolvaric::kFlashEraseSelection] = kNecessarySectorsOnly;
    properties[tolvaric::kFlashRangeToggle] = "0";
    properties[tolvaric::kFlashRangeAddr] = "";
    properties[tolvaric::kFlashResetOnConnect] = "0";
    return properties;
}

std::vector<hostkit::MemoryRange> FlashRegions(const std::vector<remote::MemoryMapEntry>& map) {
    std::vector<hostkit::MemoryRange> flash;
    for (const remote::MemoryMapEntry& entry : map) {
        if (entry.kind == remote::MemoryMapEntry::Kind::kFlash) {
            flash.push_back({entry.uiStart, entry.uiLength});
        }
    }
    return flash;
}

// The plug-in on an opened target, its device available (FlashAvailable), what it says shown on the console.
class PluginOnTarget {
  public:
    // Throws an input error for a plug-in that cannot be loaded, a target error when the device is not
    // available.
    PluginOnTarget(Target& target, const std::string& plugin, ProgressEvents& events)
        : m_host(target.Host(), events),
          m_plugin(plugin, target.Name(), target.CpuIsaName(), m_host),
          m_driver(m_plugin.Device(), m_host, events) {
        m_driver.Connect(target.Name());
    }

    FlashDriver& Driver() { return m_driver; }
    ObservingHost& Host() { return m_host; }

  private:
    ObservingHost m_host;
    FlashPlugin m_plugin;
    FlashDriver m_driver;
};

}  // namespace

void CheckGdbFlashSupport(const FlashServerSettings& settings) {
    const DynamicLibrary plugin(settings.sPlugin);
}

GdbFlashServer::GdbFlashServer(FlashServerSettings settings, TargetOpener open, ProgressEvents& events)
    : m_settings(std::move(settings)),
      m_open(std::move(open)),
      m_events(events),
      m_tree(m_settings.sTreeDirectory) {
    m_events.ShowPathAs(m_tree.TreeAsThePlugInSeesIt(), m_settings.sTreeDirectory);
}

std::string GdbFlashServer::Supported(std::string_view reply) {
    return Identified() ? remote::WithMemoryMapFeature(reply) : std::string(reply);
}

std::optional<std::string> GdbFlashServer::Answer(std::string_view packet) {
    const bool memoryMap = StartsWith(packet, kMemoryMapRead);
    if ((!memoryMap && !StartsWith(packet, kFlashPacket)) || !Identified()) {
        return std::nullopt;
    }
    if (memoryMap) {
        return remote::AnswerDocumentRead(m_sMemoryMap, packet.substr(kMemoryMapRead.size()));
    }
    return m_pPackets->Answer(packet,
                              [this](const std::vector<remote::FlashBlock>& blocks) { return Load(blocks); });
}

bool GdbFlashServer::Identified() {
    if (!m_identified) {
        m_identified = Identify();
    }
    return *m_identified;
}

bool GdbFlashServer::Identify() {
    try {
        const std::unique_ptr<Target> target = m_open(m_tree.InstallDirectory());
        m_description = DescribeDevice(target->Host(), target->Name(), target->CpuIsaName());
        if (!m_description.Available()) {
            std::string reported;
            for (const std::string& text : m_description.vReportedErrors) {
                reported += "; " + text;
            }
            m_events.Warning("the configuration tree " + m_settings.sTreeDirectory +
                             " describes no device that matches the target " + target->Name() +
                             ", so GDB's load does not program flash through the plug-in" + reported);
            return false;
        }
        for (const std::string& text : m_description.vWarnings) {
            m_events.Warning("configuration tree: " + text);
        }
        m_properties = LoadProperties(m_settings, m_description);
        target->SetProperties(m_properties);
        const PluginOnTarget available(*target, m_settings.sPlugin, m_events);
        ShowTargetOutput(*target);
    } catch (const hostkit::PortError& error) {
        return Unidentified(error.what());
    } catch (const ToolError& error) {
        if (error.Code() != ExitCode::kTargetError) {
            throw;
        }
        return Unidentified(error.what());
    }
    const std::vector<remote::MemoryMapEntry> map =
        MemoryMapOf(m_description, m_properties.at(tolvaric::kFlashEnableOTP) == "1");
    m_sMemoryMap = remote::MemoryMapXml(map);
    m_pPackets = std::make_unique<remote::FlashPackets>(FlashRegions(map));
    return true;
}

bool GdbFlashServer::Unidentified(const std::string& reason) {
    m_events.Warning(
        "the device cannot be identified, so GDB's load does not program flash through the "
        "plug-in: " +
        reason);
    return false;
}

bool GdbFlashServer::Load(const std::vector<remote::FlashBlock>& blocks) {
    image::Image image(kLoadSource);
    for (const remote::FlashBlock& block : blocks) {
        image.Add(block.uiAddress, block.vBytes.data(), block.vBytes.size());
    }
    try {
        const std::unique_ptr<Target> target = m_open(m_tree.InstallDirectory());
        const LoadShape shape = target->PreferredLoadShape();
        target->SetProperties(m_properties);
        CoreRegisterGuard registers(target->Host());
        std::string summary;
        try {
            summary = LoadOnTarget(*target, image.Pieces(shape.uiBlockSize), shape);
        } catch (...) {
            ShowTargetOutput(*target);
            throw;
        }
        target->Host().ReleaseTarget();
        registers.Restore();
        ShowTargetOutput(*target);
        m_events.Line(summary);
        return true;
    } catch (const hostkit::PortError& error) {
        m_events.Error(std::string(kLoadSource) + " failed: " + error.what());
    } catch (const ToolError& error) {
        m_events.Error(std::string(kLoadSource) + " failed: " + error.what());
    }
    return false;
}

std::string GdbFlashServer::LoadOnTarget(Target& target, const std::vector<image::ImageBlock>& pieces,
                                         const LoadShape& shape) {
    PluginOnTarget plugin(target, m_settings.sPlugin, m_events);
    const LoadPlan plan(pieces, m_properties, m_description);
    plugin.Driver().CheckInFlash(plan, m_description, kLoadSource);
    LoadRequest request;
    request.bSkipUnchanged = true;
    request.uiBlockSize = shape.uiBlockSize;
    request.uiJoinGap = shape.uiJoinGap;
    CheckAlgorithmFiles(m_settings.sTreeDirectory, m_description,
                        AlgorithmFilesOfLoad(plan, m_properties, m_description, request.bSkipUnchanged));
    const auto start = std::chrono::steady_clock::now();
    const LoadOutcome outcome = RunLoad(
        plugin.Host(), [&](const PropertyMap& given) { target.SetProperties(given); }, plugin.Driver(),
        m_properties, m_description, pieces, plan, request);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ProgramSummary(outcome, plugin.Host().Statistics().RunsOf(AlgorithmKind::kErase), seconds, false);
}

void GdbFlashServer::ShowTargetOutput(Target& target) {
    std::string output = target.TakeConsoleOutput();
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    if (!output.empty()) {
        m_events.Line(output);
    }
}

}  // namespace flashkit
