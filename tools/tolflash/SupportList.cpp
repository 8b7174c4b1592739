/*
 * Builds the support report in two passes, first the shipped chips, then the configuration tree.
 * ListSupport prints each part through the console and stores it in the caller's listing;
 * AddSupportJson later turns that listing into JSON without reading anything again. A chip that
 * fails becomes a problem text in its own entry, whereas an unusable tree ends the listing with an
 * input error. Text and JSON share the same helpers for names, sizes and addresses, so the two
 * forms agree.
 */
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

// Areas marked bOtp are left out of the total. The uint64_t start value also sets the type of the
// sum, so adding up the lengths is done in 64 bits.
uint64_t FlashBytes(const sim::ChipDescription& chip) {
    return std::accumulate(
        chip.vFlash.begin(), chip.vFlash.end(), uint64_t{0},
        [](uint64_t sum, const sim::FlashAreaLayout& area) { return area.bOtp ? sum : sum + area.uiLength; });
}

std::string CoreName(sim::CoreType core) {
    return core == sim::CoreType::kCortexM3 ? "Cortex-M3" : "Cortex-R4";
}

// Does not let a standard exception out: its text becomes the entry's problem, so one bad chip
// does not stop the list. What was filled in before the failure stays.
ChipEntry ReadChipEntry(const std::string& name, const std::string& installDirectory) {
    ChipEntry entry{name, std::nullopt, "", "", "", ""};
    try {
        // Stored before the device is made, so that a failure further down still leaves the core,
        // byte order and flash size to show. Only when LoadChip itself throws does the entry stay
        // without a chip.
        entry.chip = LoadChip(name);
        const std::unique_ptr<sim::SimulatedDevice> device = MakeDevice(*entry.chip);
        // The host works over the device by reference, so it is declared after it and destroyed
        // before it.
        sim::SimHost host(*device, installDirectory);
        const DeviceDescription description = DescribeDevice(host, name, CpuIsaNameOf(entry.chip->core));
        if (description.Available()) {
            // A description without a part name gives "default", which keeps an identified chip
            // apart from an unidentified one, whose empty part is shown as "-".
            entry.sPart = description.sPartName.empty() ? "default" : description.sPartName;
            entry.sConfigFile = description.sConfigFile;
        } else {
            // The first reported error is taken as the reason; the general sentence serves when
            // none was reported.
            entry.sProblem = description.vReportedErrors.empty() ? "no device description of the tree matches"
                                                                 : description.vReportedErrors.front();
        }
    } catch (const std::exception& error) {
        entry.sProblem = error.what();
    }
    return entry;
}

// Prints the full row when the chip was loaded and the bare name otherwise, with any problem on a
// line below. It changes the entry too: ChipJson writes sPresentedProblem, so an entry has to pass
// through here before it goes into the JSON.
void ShowChip(ChipEntry& entry, Console& console) {
    if (entry.chip) {
        const sim::ChipDescription& chip = *entry.chip;
        const std::string order = chip.bBigEndian ? "big-endian" : "little-endian";
        console.Line(FormatText("  %-14s %-8s %-10s %-14s %-10s %s", entry.sName.c_str(),
                                OrDash(entry.sPart).c_str(), CoreName(chip.core).c_str(), order.c_str(),
                                ByteText(FlashBytes(chip)).c_str(), OrDash(entry.sConfigFile).c_str()));
    } else {
        console.Line("  " + entry.sName);
    }
    if (!entry.sProblem.empty()) {
        console.Line("    " + entry.sProblem);
        entry.sPresentedProblem = console.Presented(entry.sProblem);
    }
}

std::vector<ChipEntry> ListChips(const std::string& installDirectory, Console& console) {
    console.Line("Simulated chips:");
    console.Line("  name           part     core       byte order     flash      described by");
    std::vector<ChipEntry> chips;
    for (const std::string& name : ShippedChipNames()) {
        chips.push_back(ReadChipEntry(name, installDirectory));
        // Shows the element inside the vector, not a copy, so that the presented problem is kept
        // in the returned list.
        ShowChip(chips.back(), console);
    }
    return chips;
}

std::string PartName(const layout::DescribedPart& part) {
    return part.sName.empty() ? "default" : part.sName;
}

uint64_t BankBytes(const FlashBank& bank) {
    return uint64_t{bank.uiEndAddress} - bank.uiStartAddress + 1;
}

// "bank 0 Flash 1.5 MiB at 0x00000000; ..."
std::string BankText(const layout::DescribedPart& part) {
    std::string text;
    for (const FlashBank& bank : part.vBanks) {
        text += FormatText("%sbank %s %s %s at %s", text.empty() ? "" : "; ", bank.sNumber.c_str(),
                           bank.sType.c_str(), ByteText(BankBytes(bank)).c_str(),
                           Hex(bank.uiStartAddress).c_str());
    }
    return text.empty() ? "no banks" : text;
}

// One line per run of parts with the same banks, as the parts of a family usually share their layout.
void ShowParts(const std::vector<layout::DescribedPart>& parts, Console& console) {
    std::string names;
    std::string banks;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string text = BankText(parts[i]);
        // At the first part banks is still empty and would differ from any text, since BankText
        // never returns an empty one; the test on i prevents a line without names.
        if (i > 0 && text != banks) {
            console.Line("    " + names + ": " + banks);
            names.clear();
        }
        names += (names.empty() ? "" : ", ") + PartName(parts[i]);
        banks = text;
    }
    // The loop prints a run only when the next one begins, so the last run is printed here. An
    // empty list of parts prints nothing.
    if (!names.empty()) {
        console.Line("    " + names + ": " + banks);
    }
}

// A description that could not be read takes one line with its error, and the rest of the tree is
// still listed.
void ShowDescription(const layout::DescriptionSummary& summary, Console& console) {
    if (!summary.sError.empty()) {
        console.Line(FormatText("  %-15s cannot be read: %s", summary.sFile.c_str(), summary.sError.c_str()));
        return;
    }
    std::string partNames;
    for (const layout::DescribedPart& part : summary.vParts) {
        partNames += (partNames.empty() ? "" : ", ") + PartName(part);
    }
    console.Line(FormatText("  %-15s %-11s %-16s %-15s %s", summary.sFile.c_str(),
                            OrDash(summary.sDeviceId).c_str(), OrDash(summary.sCoreType).c_str(),
                            OrDash(summary.sLibrary).c_str(), OrDash(partNames).c_str()));
    ShowParts(summary.vParts, console);
}

// Turns the reader's runtime error into an input error that names the tree directory.
layout::TreeContents ReadTree(const std::string& treeDirectory) {
    try {
        return layout::ReadTreeContents(treeDirectory);
    } catch (const std::runtime_error& error) {
        throw InputError("the configuration tree " + treeDirectory + " cannot be used: " + error.what());
    }
}

void ShowTree(const std::string& treeDirectory, const layout::TreeContents& contents, Console& console) {
    for (const std::string& warning : contents.vWarnings) {
        console.Warning("configuration tree: " + warning);
    }
    console.Line("Device descriptions in " + treeDirectory + ":");
    console.Line("  file            DeviceId    core type        library         parts");
    for (const layout::DescriptionSummary& summary : contents.vDescriptions) {
        ShowDescription(summary, console);
    }
}

// The chip's own fields are present only when it was loaded, while part and configurationFile are
// always there, empty when the chip was not identified.
toml::table ChipJson(const ChipEntry& entry) {
    toml::table json{{"name", entry.sName}, {"part", entry.sPart}, {"configurationFile", entry.sConfigFile}};
    if (entry.chip) {
        json.insert("description", entry.chip->sDescription);
        json.insert("core", CoreName(entry.chip->core));
        json.insert("bigEndian", entry.chip->bBigEndian);
        // TOML integers are signed 64-bit in toml++, so the unsigned byte count is converted
        // explicitly.
        json.insert("flashBytes", static_cast<int64_t>(FlashBytes(*entry.chip)));
    }
    if (!entry.sProblem.empty()) {
        json.insert("problem", entry.sPresentedProblem);
    }
    return json;
}

toml::array PartsJson(const std::vector<layout::DescribedPart>& parts) {
    toml::array json;
    for (const layout::DescribedPart& part : parts) {
        toml::array banks;
        for (const FlashBank& bank : part.vBanks) {
            banks.push_back(toml::table{{"number", bank.sNumber},
                                        {"type", bank.sType},
                                        {"range", Hex(bank.uiStartAddress) + "-" + Hex(bank.uiEndAddress)},
                                        {"bytes", static_cast<int64_t>(BankBytes(bank))}});
        }
        json.push_back(toml::table{{"name", PartName(part)}, {"banks", std::move(banks)}});
    }
    return json;
}

// An unreadable description yields just file and error, so a consumer can tell it from one that
// was read and has empty fields.
toml::table DescriptionJson(const layout::DescriptionSummary& summary) {
    toml::table json{{"file", summary.sFile}};
    if (!summary.sError.empty()) {
        json.insert("error", summary.sError);
        return json;
    }
    json.insert("deviceId", summary.sDeviceId);
    json.insert("coreType", summary.sCoreType);
    json.insert("library", summary.sLibrary);
    json.insert("parts", PartsJson(summary.vParts));
    return json;
}

void AddTreeJson(const std::string& treeDirectory, const layout::TreeContents& contents,
                 toml::table& result) {
    toml::array descriptions;
    for (const layout::DescriptionSummary& summary : contents.vDescriptions) {
        descriptions.push_back(DescriptionJson(summary));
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

// The listing is filled step by step, so when reading the tree throws, the caller still holds the
// chips and can report them.
void ListSupport(const std::string& treeDirectory, Console& console, SupportListing& listing) {
    const TreeInstallation installation(treeDirectory);
    // Set before anything is printed, because problem texts from identifying a chip may name the
    // tree by the path the plug-in sees rather than the one the user gave.
    console.ShowPathAs(installation.TreeAsThePlugInSeesIt(), treeDirectory);
    listing.chips = ListChips(installation.InstallDirectory(), console);
    listing.sTreeDirectory = treeDirectory;
    // Stored before it is shown, so the JSON has the tree even if printing it fails.
    listing.tree = ReadTree(treeDirectory);
    ShowTree(treeDirectory, *listing.tree, console);
}

// Each half is added only if the listing got that far; a field that is absent therefore means not
// read, while an empty array means read and nothing found.
void AddSupportJson(const SupportListing& listing, toml::table& result) {
    if (listing.chips) {
        toml::array chips;
        for (const ChipEntry& entry : *listing.chips) {
            chips.push_back(ChipJson(entry));
        }
        result.insert("chips", std::move(chips));
    }
    if (listing.tree) {
        AddTreeJson(listing.sTreeDirectory, *listing.tree, result);
    }
}

}  // namespace tolflash
