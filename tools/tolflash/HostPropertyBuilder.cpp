/*
 * Builds the flash properties for one command in layers: defaults for the device, then the options
 * file, then the command line, then --set. BuildHostProperties drives a PropertyBuilder through
 * these steps, and since each step writes into the same map, their order is what gives a later
 * source precedence. Sector lists are resolved against the device description, and become either
 * per-sector flags or, for a blank check, address ranges. Property names and values given directly
 * are checked before they are stored, and Finish tests the one rule that spans two properties,
 * which can be judged only when all layers are in.
 */
#include "HostPropertyBuilder.h"

#include <algorithm>
#include <sstream>

#include "common/TextFormat.h"
#include "config/DecimalNumber.h"
#include "flashkit/FlashOptions.h"
#include "flashkit/NumberText.h"
#include "flashkit/RangeList.h"
#include "tolvaric/PropertyNames.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::CheckOptionValue;
using flashkit::DeviceDescription;
using flashkit::FindFlashOption;
using flashkit::FlashOption;
using flashkit::FlashOptions;
using flashkit::kFastVerification;
using flashkit::kNecessarySectorsOnly;
using flashkit::kNoVerification;
using flashkit::kSelectedSectors;
using flashkit::OptionForm;
using flashkit::ParseHexNumber;
using flashkit::ParseNumber;
using flashkit::PropertyMap;
using flashkit::RangeListText;
using flashkit::ReadRangeList;
using flashkit::SectorId;
using flashkit::SectorPropertyName;
using toolkit::UsageError;

namespace {

constexpr const char* kOtpItem = "OTP";

// Empty items are dropped, so a doubled or trailing comma is harmless and an empty text gives an
// empty list.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        if (!item.empty()) {
            items.push_back(item);
        }
    }
    return items;
}

// A choice among named values, each mapped to the property text.
std::string Choose(const std::string& label, const std::string& value,
                   const std::vector<std::pair<std::string, std::string>>& choices) {
    // Gathers the names that did not match; after a failed search this is the whole list of
    // choices for the message.
    std::string names;
    for (const auto& [name, text] : choices) {
        if (name == value) {
            return text;
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    throw UsageError(label + ": expected one of " + names + ", not '" + value + "'");
}

// The label carries the setting's name and the whole item, so the message shows where the bad
// number stands.
uint32_t ItemNumber(const std::string& label, const std::string& text, const std::string& item) {
    return static_cast<uint32_t>(ParseNumber(text, label + " item '" + item + "'"));
}

// The description marks an OTP area by the sector number "-1". Such a number must not reach
// ParseUnsignedDecimal, so callers sort these areas out first.
bool IsOtpArea(const FlashSector& area) {
    return area.sNumber == "-1";
}

// OTP areas are excluded whatever their type says, and areas of a type other than "Flash" are not
// erasable either.
bool IsErasable(const FlashSector& sector) {
    return !IsOtpArea(sector) && sector.sType == "Flash";
}

// The device's areas that one --sectors item names: "all", "B:*", "B:S", "B:S1-S2" name erasable sectors,
// "B:OTP" the OTP areas of bank B (only where OTP areas can be worked on: blank-check). `label` names the
// setting in messages.
void SelectAreas(const std::string& label, const std::string& item, const DeviceDescription& device,
                 bool otpAllowed, std::vector<const FlashSector*>& selected) {
    if (item == "all") {
        for (const FlashSector& sector : device.vSectors) {
            if (IsErasable(sector)) {
                // The list holds pointers into device.vSectors, so they are good only while the
                // description lives and its list is not changed.
                selected.push_back(&sector);
            }
        }
        return;
    }
    const size_t colon = item.find(':');
    if (colon == std::string::npos) {
        throw UsageError(label + ": expected all, BANK:*, BANK:SECTOR, BANK:FIRST-LAST or BANK:OTP, not '" +
                         item + "'");
    }
    const uint32_t bank = ItemNumber(label, item.substr(0, colon), item);
    const std::string sectors = item.substr(colon + 1);
    const bool otp = sectors == kOtpItem;
    // Refused before any lookup, so the user learns that the command cannot take OTP areas,
    // whether or not the bank has one.
    if (otp && !otpAllowed) {
        throw UsageError(label + " " + item +
                         ": OTP areas cannot be erased or profiled (blank-check checks them)");
    }
    const bool wholeBank = sectors == "*";
    const size_t dash = sectors.find('-');
    // "0:2-4" gives 2 and 4; "0:3" has no dash, so substr takes it whole and both ends are 3. "*"
    // and "OTP" are not numbers and get the widest span, which leaves the choice to the bank and
    // the kind of area.
    const uint32_t first = wholeBank || otp ? 0 : ItemNumber(label, sectors.substr(0, dash), item);
    const uint32_t last =
        wholeBank || otp
            ? UINT32_MAX
            : (dash == std::string::npos ? first : ItemNumber(label, sectors.substr(dash + 1), item));
    const size_t before = selected.size();
    for (const FlashSector& area : device.vSectors) {
        // An OTP item passes only OTP areas and any other item only erasable sectors, so "0:*"
        // never brings in the OTP area of bank 0.
        if (ParseUnsignedDecimal(area.sBank) != bank || (otp ? !IsOtpArea(area) : !IsErasable(area))) {
            continue;
        }
        // An OTP area's "-1" is not parsed; 0 stands in for it and always lies within the span set
        // above.
        const uint32_t number = otp ? 0 : ParseUnsignedDecimal(area.sNumber);
        if (number >= first && number <= last) {
            selected.push_back(&area);
        }
    }
    // A numbered item must be matched in full: "0:2-4" needs three sectors, and finding only 2 and
    // 3 is an error. The sum is done in 64 bits, as the span 0 to UINT32_MAX would wrap to a count
    // of 0 in 32 bits. For "*" and "OTP" one match is enough.
    const bool complete = wholeBank || otp || selected.size() - before == uint64_t{last} - first + 1;
    if (selected.size() == before || !complete) {
        throw UsageError(label + ": the device has no " + std::string(otp ? "OTP area " : "sector ") + item);
    }
}

// Levenshtein distance, for suggesting the property a misspelt name meant.
size_t EditDistance(const std::string& a, const std::string& b) {
    // One row replaces the full table: before round i it holds the distances from the first i-1
    // characters of a to each prefix of b. The start row is the cost of inserting j characters.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the upper-left value, which the row overwrites as it goes. For "ab" against "b"
        // the row goes from 0,1 to 1,1 and then to 2,1, so the distance is 1.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            // Case is ignored, so a name that differs only in case has distance 0. The cast is
            // needed because tolower is undefined for negative char values.
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The three candidates are dropping a character of a, inserting one of b, and
            // replacing or keeping the current one.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string UnknownPropertyText(const std::string& source, const std::string& name) {
    std::string text = source + ": unknown host property '" + name + "'";
    for (const FlashOption& option : FlashOptions()) {
        // The first option in table order that is at most three edits away is suggested; the
        // search does not go on for a closer one.
        if (EditDistance(name, option.pName) <= 3) {
            return text + "; did you mean " + option.pName + "?";
        }
    }
    return text + "; the plug-in reads the Flash... options listed in the README and " +
           tolvaric::SectorPropertyName("<b>", "<s>") + " for the device's sectors";
}

// Builds the properties layer by layer; each layer overrides what the layers before it set.
class PropertyBuilder {
  public:
    // The device is held by reference, so it must outlive the builder. The command is kept as a
    // bit so that groups of commands can be tested with one mask.
    PropertyBuilder(const std::string& command, const DeviceDescription& device)
        : m_command(CommandBitOf(command)), m_device(device) {}

    void ApplyDefaults(const SettingValues& merged);
    // An empty propertySource means that the layer's direct properties are left out here, to be
    // applied later by the caller.
    void ApplyLayer(const SettingValues& layer, const std::string& propertySource);
    void ApplyProperties(const SettingValues& layer, const std::string& source);
    void Set(const std::string& name, const std::string& value) { m_properties[name] = value; }
    PropertyMap Finish();

  private:
    bool SelectionCommand() const {
        return (m_command & (kEraseCommand | kProfileCommand | kCompareCommand)) != 0;
    }
    void SelectSectors(const std::vector<const FlashSector*>& selected);
    void ApplySectorList(const std::string& label, const std::string& list);
    void ApplyRanges(const std::vector<AddressRange>& ranges);
    void ApplyNamedSettings(const SettingValues& settings);
    bool IsSectorProperty(const std::string& name) const;

    unsigned m_command;
    const DeviceDescription& m_device;
    PropertyMap m_properties;
};

// Needs the merged view of all layers: whether every sector is preselected depends on no layer
// naming sectors or ranges. If the command line gives --range, preselected sectors would otherwise
// stay marked, as ApplyRanges does not clear them.
void PropertyBuilder::ApplyDefaults(const SettingValues& merged) {
    m_properties = DefaultHostProperties(m_device);
    std::vector<const FlashSector*> all;
    if (SelectionCommand() && !merged.Has("sectors") && !merged.Has("range")) {
        SelectAreas("--sectors", "all", m_device, false, all);
    }
    // Called even with an empty list, since it also gives every erasable sector its "0".
    SelectSectors(all);
    if (SelectionCommand()) {
        m_properties[tolvaric::kFlashEraseSelection] = kSelectedSectors;
    }
}

// Every sector the device has gets its property, as a debugger offers them all: "1" for the selected ones.
void PropertyBuilder::SelectSectors(const std::vector<const FlashSector*>& selected) {
    // Clearing first makes a later list replace an earlier one: with 0:1 in the file and 0:2 on
    // the command line, only 0:2 ends up as "1".
    for (const SectorId& sector : m_device.ErasableSectors()) {
        m_properties[SectorPropertyName(sector)] = "0";
    }
    for (const FlashSector* sector : selected) {
        m_properties[SectorPropertyName(
            {ParseUnsignedDecimal(sector->sBank), ParseUnsignedDecimal(sector->sNumber)})] = "1";
    }
}

// A blank check of sectors checks their address ranges; the other commands select the sectors.
void PropertyBuilder::ApplySectorList(const std::string& label, const std::string& list) {
    const bool blankCheck = m_command == kBlankCheckCommand;
    std::vector<const FlashSector*> selected;
    for (const std::string& item : SplitList(list)) {
        // OTP areas are allowed for a blank check only. They have no sector property, so they can
        // be passed on just as address ranges.
        SelectAreas(label, item, m_device, blankCheck, selected);
    }
    if (blankCheck) {
        std::vector<AddressRange> ranges;
        for (const FlashSector* area : selected) {
            ranges.push_back({area->uiStartAddress, LastAddressOf(area->uiStartAddress, area->uiLength)});
        }
        ApplyRanges(ranges);
        return;
    }
    SelectSectors(selected);
    // A sector list also undoes a range from an earlier layer; otherwise a range in the options
    // file would stay in force beside --sectors on the command line.
    m_properties[tolvaric::kFlashEraseSelection] = kSelectedSectors;
    m_properties[tolvaric::kFlashRangeToggle] = "0";
    m_properties[tolvaric::kFlashRangeAddr] = "";
}

// Replaces the whole range text of an earlier layer and turns range mode on. An empty list is
// accepted here and refused in Finish, unless a later layer mends it.
void PropertyBuilder::ApplyRanges(const std::vector<AddressRange>& ranges) {
    m_properties[tolvaric::kFlashRangeToggle] = "1";
    m_properties[tolvaric::kFlashRangeAddr] = RangeListText(ranges);
}

void PropertyBuilder::ApplyLayer(const SettingValues& layer, const std::string& propertySource) {
    // The two exclude each other only within one layer. Across layers the later one is applied on
    // top, so the command line may give a range although the file lists sectors.
    if (layer.Has("sectors") && layer.Has("range")) {
        throw UsageError("--sectors and --range exclude each other: give the one that says what to work on");
    }
    if (layer.Has("sectors")) {
        ApplySectorList(layer.Label("sectors"), layer.ValueOr("sectors", ""));
    }
    if (layer.Has("range")) {
        ApplyRanges(ReadRangeList(layer.ValueOr("range", ""), layer.Label("range")));
    }
    // Within a layer the order is sectors or range, named settings, then direct properties, so an
    // explicit erase-selection overrides the one a sector list has set.
    ApplyNamedSettings(layer);
    if (!propertySource.empty()) {
        ApplyProperties(layer, propertySource);
    }
}

void ApplyFlag(const SettingValues& settings, const std::string& name, const std::string& property,
               PropertyMap& properties) {
    // A setting that is absent from this layer must not write anything, or it would reset what an
    // earlier layer chose; one that is present but off writes "0".
    if (settings.Has(name)) {
        properties[property] = settings.IsOn(name) ? "1" : "0";
    }
}

void ApplyNumber(const SettingValues& settings, const std::string& name, const std::string& property,
                 PropertyMap& properties, uint64_t maximum) {
    if (settings.Has(name)) {
        properties[property] =
            std::to_string(ParseNumber(settings.ValueOr(name, ""), settings.Label(name), maximum));
    }
}

void ApplyHex(const SettingValues& settings, const std::string& name, const std::string& property,
              PropertyMap& properties) {
    if (settings.Has(name)) {
        // Stored as lower-case hex without a prefix, so 0x1F becomes "1f".
        properties[property] =
            FormatText("%x", ParseHexNumber(settings.ValueOr(name, ""), settings.Label(name)));
    }
}

void PropertyBuilder::ApplyNamedSettings(const SettingValues& settings) {
    PropertyMap& properties = m_properties;
    ApplyFlag(settings, "reset-on-connect", tolvaric::kFlashResetOnConnect, properties);
    ApplyFlag(settings, "auto-ecc", tolvaric::kFlashAutoECCSetting, properties);
    ApplyFlag(settings, "verify-only", tolvaric::kFlashProgramVerifyOnly, properties);
    ApplyFlag(settings, "otp", tolvaric::kFlashEnableOTP, properties);
    ApplyFlag(settings, "blank-check", tolvaric::kFlashBlankCheckToggle, properties);
    ApplyFlag(settings, "verbose", tolvaric::kFlashVerboseMode, properties);
    ApplyFlag(settings, "diagnostics", tolvaric::kFlashDiagnostics, properties);
    if (settings.Has("erase-selection")) {
        properties[tolvaric::kFlashEraseSelection] =
            Choose(settings.Label("erase-selection"), settings.ValueOr("erase-selection", ""),
                   {{"necessary", kNecessarySectorsOnly}, {"selected", kSelectedSectors}});
    }
    if (settings.Has("verify-setting")) {
        properties[tolvaric::kFlashVerifySetting] = Choose(
            settings.Label("verify-setting"), settings.ValueOr("verify-setting", ""),
            {{"fast", kFastVerification}, {"full", tolvaric::kByteVerification}, {"none", kNoVerification}});
    }
    if (settings.Has("crystal")) {
        const std::string crystal = settings.ValueOr("crystal", "");
        // Checked by the same function as a directly given property, with the setting's own label,
        // and then stored in the user's spelling.
        CheckOptionValue(settings.Label("crystal"), tolvaric::kFlashCrystalFreq, OptionForm::kFrequency,
                         crystal);
        properties[tolvaric::kFlashCrystalFreq] = crystal;
    }
    // The limit, 71582788, is the largest value that times 30 still fits in a signed 32-bit
    // integer.
    ApplyNumber(settings, "timeout", tolvaric::kFlashTimeoutValue, properties, INT32_MAX / 30);
    ApplyHex(settings, "profile-pll1", tolvaric::kFlashProfilePLL1, properties);
    ApplyHex(settings, "profile-pll2", tolvaric::kFlashProfilePLL2, properties);
    ApplyNumber(settings, "profile-hclk", tolvaric::kFlashProfileHCLK, properties, UINT16_MAX);
    ApplyNumber(settings, "profile-rwait", tolvaric::kFlashProfileRWAIT, properties, UINT8_MAX);
    ApplyNumber(settings, "profile-ewait", tolvaric::kFlashProfileEWAIT, properties, UINT8_MAX);
    if (settings.Has("profile-report")) {
        properties[tolvaric::kFlashProfileOutput] = settings.ValueOr("profile-report", "");
    }
}

// Only erasable sectors of this device count, so a well-formed name for a sector it lacks is
// treated as unknown.
bool PropertyBuilder::IsSectorProperty(const std::string& name) const {
    for (const SectorId& sector : m_device.ErasableSectors()) {
        if (name == SectorPropertyName(sector)) {
            return true;
        }
    }
    return false;
}

void PropertyBuilder::ApplyProperties(const SettingValues& layer, const std::string& source) {
    for (const auto& [name, value] : layer.properties) {
        const FlashOption* option = FindFlashOption(name);
        if (option == nullptr && !IsSectorProperty(name)) {
            throw UsageError(UnknownPropertyText(source, name));
        }
        // Sector properties are not in the option table, so a null option here means a sector
        // name, whose value is checked as a flag. The check throws before the store, so a refused
        // value never enters the map.
        CheckOptionValue(source, name, option != nullptr ? option->form : OptionForm::kFlag, value);
        m_properties[name] = value;
    }
}

PropertyMap PropertyBuilder::Finish() {
    // Tested at the end because toggle and address text may come from different layers: --set can
    // turn range mode on while the file supplies the ranges. The lookups use operator[], which
    // adds an empty entry for a missing name, so this method cannot be const.
    if (m_properties[tolvaric::kFlashRangeToggle] == "1" &&
        ReadRangeList(m_properties[tolvaric::kFlashRangeAddr], tolvaric::kFlashRangeAddr).empty()) {
        throw UsageError(std::string("range mode (") + tolvaric::kFlashRangeToggle +
                         " = 1) needs at least one LOW-HIGH address range in " + tolvaric::kFlashRangeAddr);
    }
    return m_properties;
}

}  // namespace

PropertyMap BuildHostProperties(const std::string& command, const SettingLayers& layers,
                                const DeviceDescription& device) {
    PropertyBuilder builder(command, device);
    // Must come first, as it assigns the whole map and would wipe out anything set before it.
    builder.ApplyDefaults(layers.Merged());
    builder.ApplyLayer(
        layers.file,
        (layers.sFileName.empty() ? std::string("options file") : layers.sFileName) + ": [properties]");
    // The empty source holds back the command line's direct properties, which must follow the
    // verify step below.
    builder.ApplyLayer(layers.commandLine, "");
    if (command == "verify") {
        // Overrides a verify-only setting from either layer, so the command verify does not
        // program unless --set says so by the property's own name.
        builder.Set(tolvaric::kFlashProgramVerifyOnly, "1");
    }
    builder.ApplyProperties(layers.commandLine, "--set");
    return builder.Finish();
}

}  // namespace tolflash
