#include "SupportList.h"

#include <numeric>
#include <optional>
#include <stdexcept>

#include "common/TextFormat.h"
#include "config/TreeContents.h"
#include "flashkit/DeviceDescription.h"
#include "flashkit/TreeInstallation.h"
#include "sim/SimHost.h"
#include "toolkit/SimulatedChip.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::ByteText;
using flashkit::DescribeDevice;
using flashkit::DeviceDescription;
using flashkit::TreeInstallation;
using toolkit::CpuIsaNameOf;
using toolkit::InputError;
using toolkit::LoadChip;
using toolkit::MakeDevice;
using toolkit::ShippedChipNames;

namespace {

std::string Hex(uint32_t value) {
    return FormatText("0x%08X", value);
}

std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

uint64_t FlashBytes(const sim::ChipDescription& chip) {
    return std::accumulate(
        chip.vFlash.begin(), chip.vFlash.end(), uint64_t{0},
        [](uint64_t sum, const sim::FlashAreaLayout& area) { return area.bOtp ? sum : sum + area.uiLength; });
}

std::string CoreName(sim::CoreType core) {
    return core == sim::CoreType::kCortexM3 ? "Cortex-M3" : "Cortex-R4";
}

// A shipped chip and how the tree identifies it, or why it cannot be read or would not be worked on.
struct ChipEntry {
    std::string sName;
    std::optional<sim::ChipDescription> chip;
    std::string sPart;
    std::string sConfigFile;
    std::string sProblem;
};

ChipEntry ReadChipEntry(const std::string& name, const std::string& installDirectory) {
    ChipEntry entry{name, std::nullopt, "", "", ""};
    try {
        entry.chip = LoadChip(name);
        const std::unique_ptr<sim::SimulatedDevice> device = MakeDevice(*entry.chip);
        sim::SimHost host(*device, installDirectory);
        const DeviceDescription description = DescribeDevice(host, name, CpuIsaNameOf(entry.chip->core));
        if (description.Available()) {
            entry.sPart = description.sPartName.empty() ? "default" : description.sPartName;
            entry.sConfigFile = description.sConfigFile;
        } else {
            entry.sProblem = description.vReportedErrors.empty() ? "no device description of the tree matches"
                                                                 : description.vReportedErrors.front();
        }
    } catch (const std::exception& error) {
        entry.sProblem = error.what();
    }
    return entry;
}

void ReportChip(const ChipEntry& entry, Console& console, toml::array& chips) {
    toml::table json{{"name", entry.sName}, {"part", entry.sPart}, {"configurationFile", entry.sConfigFile}};
    if (entry.chip) {
        const sim::ChipDescription& chip = *entry.chip;
        const std::string order = chip.bBigEndian ? "big-endian" : "little-endian";
        console.Line(FormatText("  %-14s %-8s %-10s %-14s %-10s %s", entry.sName.c_str(),
                                OrDash(entry.sPart).c_str(), CoreName(chip.core).c_str(), order.c_str(),
                                ByteText(FlashBytes(chip)).c_str(), OrDash(entry.sConfigFile).c_str()));
        json.insert("description", chip.sDescription);
        json.insert("core", CoreName(chip.core));
        json.insert("bigEndian", chip.bBigEndian);
        json.insert("flashBytes", static_cast<int64_t>(FlashBytes(chip)));
    } else {
        console.Line("  " + entry.sName);
    }
    if (!entry.sProblem.empty()) {
        console.Line("    " + entry.sProblem);
        json.insert("problem", console.Presented(entry.sProblem));
    }
    chips.push_back(std::move(json));
}

void ReportChips(const std::string& installDirectory, Console& console, toml::table& result) {
    console.Line("Simulated chips:");
    console.Line("  name           part     core       byte order     flash      described by");
    toml::array chips;
    for (const std::string& name : ShippedChipNames()) {
        ReportChip(ReadChipEntry(name, installDirectory), console, chips);
    }
    result.insert("chips", std::move(chips));
}

std::string PartName(const layout::DescribedPart& part) {
    return part.sName.empty() ? "default" : part.sName;
}

// "bank 0 Flash 1.5 MiB at 0x00000000; ..." for the text, and the banks for the JSON result.
std::string BankText(const layout::DescribedPart& part, toml::array& banks) {
    std::string text;
    for (const FlashBank& bank : part.vBanks) {
        const uint64_t bytes = uint64_t{bank.uiEndAddress} - bank.uiStartAddress + 1;
        text += FormatText("%sbank %s %s %s at %s", text.empty() ? "" : "; ", bank.sNumber.c_str(),
                           bank.sType.c_str(), ByteText(bytes).c_str(), Hex(bank.uiStartAddress).c_str());
        banks.push_back(toml::table{{"number", bank.sNumber},
                                    {"type", bank.sType},
                                    {"range", Hex(bank.uiStartAddress) + "-" + Hex(bank.uiEndAddress)},
                                    {"bytes", static_cast<int64_t>(bytes)}});
    }
    return text.empty() ? "no banks" : text;
}

// One line per run of parts with the same banks, as the parts of a family usually share their layout.
toml::array ReportParts(const std::vector<layout::DescribedPart>& parts, Console& console) {
    toml::array json;
    std::string names;
    std::string banks;
    for (size_t i = 0; i < parts.size(); ++i) {
        toml::array partBanks;
        const std::string text = BankText(parts[i], partBanks);
        json.push_back(toml::table{{"name", PartName(parts[i])}, {"banks", std::move(partBanks)}});
        if (i > 0 && text != banks) {
            console.Line("    " + names + ": " + banks);
            names.clear();
        }
        names += (names.empty() ? "" : ", ") + PartName(parts[i]);
        banks = text;
    }
    if (!names.empty()) {
        console.Line("    " + names + ": " + banks);
    }
    return json;
}

void ReportDescription(const layout::DescriptionSummary& summary, Console& console,
                       toml::array& descriptions) {
    toml::table json{{"file", summary.sFile}};
    if (!summary.sError.empty()) {
        console.Line(FormatText("  %-15s cannot be read: %s", summary.sFile.c_str(), summary.sError.c_str()));
        json.insert("error", summary.sError);
        descriptions.push_back(std::move(json));
        return;
    }
    std::string partNames;
    for (const layout::DescribedPart& part : summary.vParts) {
        partNames +=
            (partNames.empty() ? "" : ", ") + (part.sName.empty() ? std::string("default") : part.sName);
    }
    console.Line(FormatText("  %-15s %-11s %-16s %-15s %s", summary.sFile.c_str(),
                            OrDash(summary.sDeviceId).c_str(), OrDash(summary.sCoreType).c_str(),
                            OrDash(summary.sLibrary).c_str(), OrDash(partNames).c_str()));
    json.insert("deviceId", summary.sDeviceId);
    json.insert("coreType", summary.sCoreType);
    json.insert("library", summary.sLibrary);
    json.insert("parts", ReportParts(summary.vParts, console));
    descriptions.push_back(std::move(json));
}

layout::TreeContents ReadTree(const std::string& treeDirectory) {
    try {
        return layout::ReadTreeContents(treeDirectory);
    } catch (const std::runtime_error& error) {
        throw InputError("the configuration tree " + treeDirectory + " cannot be used: " + error.what());
    }
}

void ReportTree(const std::string& treeDirectory, Console& console, toml::table& result) {
    const layout::TreeContents contents = ReadTree(treeDirectory);
    for (const std::string& warning : contents.vWarnings) {
        console.Warning("configuration tree: " + warning);
    }
    console.Line("Device descriptions in " + treeDirectory + ":");
    console.Line("  file            DeviceId    core type        library         parts");
    toml::array descriptions;
    for (const layout::DescriptionSummary& summary : contents.vDescriptions) {
        ReportDescription(summary, console, descriptions);
    }
    toml::array libraries;
    for (const LibraryInfo& library : contents.vLibraries) {
        libraries.push_back(
            toml::table{{"name", library.sName}, {"version", FormatText("0x%04X", library.uiVersion)}});
    }
    result.insert("tree", treeDirectory);
    result.insert("descriptions", std::move(descriptions));
    result.insert("libraries", std::move(libraries));
}

}  // namespace

void ReportSupport(const std::string& treeDirectory, Console& console, toml::table& result) {
    const TreeInstallation installation(treeDirectory);
    console.ShowPathAs(installation.TreeAsThePlugInSeesIt(), treeDirectory);
    ReportChips(installation.InstallDirectory(), console, result);
    ReportTree(treeDirectory, console, result);
}

}  // namespace tolflash
