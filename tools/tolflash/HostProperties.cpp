/*
 * Builds the map of flash properties for one command from built-in defaults and the user's
 * settings. BuildHostProperties copies the defaults, marks the chosen sectors, translates the
 * named settings, and last lays the free-form properties on top, so a later step overrides an
 * earlier one. The helpers turn option text into the text form that the properties use, and throw
 * a usage error naming the option when a value does not fit. Apart from the constant default map
 * no state is kept between calls.
 */
#include "HostProperties.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "NumberText.h"
#include "ToolError.h"
#include "boundary/FlashTolvaric.h"
#include "boundary/TextFormat.h"

namespace tolflash {
namespace {

// The map is built once, on the first call, and is shared and constant; a caller that wants to
// change values has to copy it, as BuildHostProperties does.
const PropertyMap& DefaultProperties() {
    static const PropertyMap defaults = {
        {"FlashResetOnConnect", "0"},    {"FlashAutoECCSetting", "0"},
        {"FlashProgramVerifyOnly", "0"}, {"FlashEraseSelection", kNecessarySectorsOnly},
        {"FlashEnableOTP", "0"},         {"FlashVerifySetting", "Fast Verify"},
        {"FlashBlankCheckToggle", "0"},  {"FlashVerboseMode", "0"},
        {"FlashDiagnostics", "0"},       {"FlashCrystalFreq", "16.0"},
        {"FlashRangeToggle", "0"},       {"FlashRangeAddr", ""},
        {"FlashTimeoutValue", "10"},     {"FlashProfilePLL1", "0"},
        {"FlashProfilePLL2", "0"},       {"FlashProfileHCLK", "80"},
        {"FlashProfileRWAIT", "1"},      {"FlashProfileEWAIT", "1"},
        {"FlashProfileOutput", ""},
    };
    return defaults;
}

// Empty items are dropped, so "0:1,,0:2" gives two items and an empty text gives none. Blanks are
// kept as part of an item.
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
std::string Choose(const std::string& option, const std::string& value,
                   const std::vector<std::pair<std::string, std::string>>& choices) {
    // Collects the names passed over on the way, so that after a failed search it holds the full
    // list for the message, such as "fast, full, none".
    std::string names;
    for (const auto& [name, text] : choices) {
        if (name == value) {
            return text;
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    throw UsageError("--" + option + ": expected one of " + names + ", not '" + value + "'");
}

// "LOW-HIGH" items, hex with or without 0x, as the plug-in's range text.
std::string RangeText(const std::string& list) {
    std::string text;
    for (const std::string& item : SplitList(list)) {
        // The first dash splits the item, so "100-1FF" becomes "0x00000100-0x000001FF". Both ends
        // belong to the range, and equal ends are accepted as a range of one address.
        const size_t dash = item.find('-');
        if (dash == std::string::npos) {
            throw UsageError("--range: expected LOW-HIGH, not '" + item + "'");
        }
        const uint32_t low = ParseHexNumber(item.substr(0, dash), "--range");
        const uint32_t high = ParseHexNumber(item.substr(dash + 1), "--range");
        if (low > high) {
            throw UsageError("--range: '" + item + "' ends before it starts");
        }
        // Only the second and later ranges get a comma in front, so the text never starts or ends
        // with one.
        text += FormatText("%s0x%08X-0x%08X", text.empty() ? "" : ",", low, high);
    }
    return text;
}

// The whole item goes into the label, so a bad number in "0:2-x" is reported together with the
// item it stands in.
uint32_t SectorNumber(const std::string& text, const std::string& item) {
    return static_cast<uint32_t>(ParseNumber(text, "--sectors item '" + item + "'"));
}

// Adds the sectors of one item ("all", "B:*", "B:S", "B:S1-S2") that the device has.
void SelectSectors(const std::string& item, const std::vector<SectorId>& known,
                   std::vector<SectorId>& selected) {
    if (item == "all") {
        // These are appended, not merged: "all,0:1" lists sector 1 of bank 0 twice. That does no
        // harm, as ApplySectors merely sets the same property to "1" again.
        selected.insert(selected.end(), known.begin(), known.end());
        return;
    }
    const size_t colon = item.find(':');
    if (colon == std::string::npos) {
        throw UsageError("--sectors: expected all, BANK:*, BANK:SECTOR or BANK:FIRST-LAST, not '" + item +
                         "'");
    }
    const uint32_t bank = SectorNumber(item.substr(0, colon), item);
    const std::string sectors = item.substr(colon + 1);
    const bool wholeBank = sectors == "*";
    const size_t dash = sectors.find('-');
    // Without a dash, find gives npos and substr takes the whole text, so "0:3" has first and last
    // both 3. "*" stands for 0 to UINT32_MAX and is never parsed as a number.
    const uint32_t first = wholeBank ? 0 : SectorNumber(sectors.substr(0, dash), item);
    const uint32_t last =
        wholeBank ? UINT32_MAX
                  : (dash == std::string::npos ? first : SectorNumber(sectors.substr(dash + 1), item));
    // Remembers where this item's sectors begin, as earlier items may already have filled the
    // list.
    const size_t before = selected.size();
    for (const SectorId& sector : known) {
        if (sector.uiBank == bank && sector.uiSector >= first && sector.uiSector <= last) {
            selected.push_back(sector);
        }
    }
    // An item must match in full. For "0:2-4" three sectors are expected; if the device has just 2
    // and 3, two were added and the item is refused. A whole bank has no expected count and needs
    // only one sector. A reversed item such as "0:4-2" matches nothing and is refused too.
    if (selected.size() == before || (!wholeBank && selected.size() - before != last - first + 1)) {
        throw UsageError("--sectors: the device has no sector " + item);
    }
}

void ApplySectors(const std::string& command, const SettingValues& settings,
                  const std::vector<SectorId>& known, PropertyMap& properties) {
    // These commands work on selected sectors, so without --sectors and --range they fall back to
    // every known sector. Other commands without --sectors select none and keep the default erase
    // selection.
    const bool selectionCommand = command == "erase" || command == "profile" || command == "compare";
    std::string list = settings.ValueOr("sectors", "");
    if (list.empty() && selectionCommand && !settings.Has("range")) {
        list = "all";
    }
    std::vector<SectorId> selected;
    for (const std::string& item : SplitList(list)) {
        SelectSectors(item, known, selected);
    }
    // Only selected sectors get a property here; the map has no "0" entry for the others.
    for (const SectorId& sector : selected) {
        properties[SectorPropertyName(sector)] = "1";
    }
    // A selection command switches to selected sectors even when --range left the list empty. For
    // another command, naming a sector is what switches it.
    if (selectionCommand || !selected.empty()) {
        properties["FlashEraseSelection"] = kSelectedSectors;
    }
}

void ApplyFlag(const SettingValues& settings, const std::string& name, const std::string& property,
               PropertyMap& properties) {
    // A flag that was not given leaves the property alone, which is different from one given as
    // off: that writes "0" over the default.
    if (settings.Has(name)) {
        properties[property] = settings.IsOn(name) ? "1" : "0";
    }
}

void ApplyValue(const SettingValues& settings, const std::string& name, const std::string& property,
                PropertyMap& properties) {
    if (settings.Has(name)) {
        properties[property] = settings.ValueOr(name, "");
    }
}

void ApplyNumber(const SettingValues& settings, const std::string& name, const std::string& property,
                 PropertyMap& properties, uint64_t maximum) {
    // The number is parsed and written again, so the property holds plain decimal digits whatever
    // spelling ParseNumber accepted.
    if (settings.Has(name)) {
        properties[property] = std::to_string(ParseNumber(settings.ValueOr(name, ""), "--" + name, maximum));
    }
}

void ApplyNamedSettings(const SettingValues& settings, PropertyMap& properties) {
    ApplyFlag(settings, "reset-on-connect", "FlashResetOnConnect", properties);
    ApplyFlag(settings, "auto-ecc", "FlashAutoECCSetting", properties);
    ApplyFlag(settings, "verify-only", "FlashProgramVerifyOnly", properties);
    ApplyFlag(settings, "otp", "FlashEnableOTP", properties);
    ApplyFlag(settings, "blank-check", "FlashBlankCheckToggle", properties);
    ApplyFlag(settings, "verbose", "FlashVerboseMode", properties);
    ApplyFlag(settings, "diagnostics", "FlashDiagnostics", properties);
    // This runs after ApplySectors, so an explicit erase selection replaces the one that the
    // command or the sector list brought.
    if (settings.Has("erase-selection")) {
        properties["FlashEraseSelection"] =
            Choose("erase-selection", settings.ValueOr("erase-selection", ""),
                   {{"necessary", kNecessarySectorsOnly}, {"selected", kSelectedSectors}});
    }
    if (settings.Has("verify-setting")) {
        properties["FlashVerifySetting"] =
            Choose("verify-setting", settings.ValueOr("verify-setting", ""),
                   {{"fast", "Fast Verify"}, {"full", "Verify"}, {"none", "None"}});
    }
    if (settings.Has("range")) {
        // The toggle and the address text belong together: giving a range is also what turns range
        // mode on.
        properties["FlashRangeToggle"] = "1";
        properties["FlashRangeAddr"] = RangeText(settings.ValueOr("range", ""));
    }
    if (settings.Has("crystal")) {
        const std::string crystal = settings.ValueOr("crystal", "");
        char* end = nullptr;
        std::strtod(crystal.c_str(), &end);
        // strtod leaves end at the first character it could not use: for "16MHz" that is the M, so
        // the value is refused, while "16.0" is used up to the terminator. The empty text needs
        // its own test, since there end already points at the terminator.
        if (crystal.empty() || *end != '\0') {
            throw UsageError("--crystal: '" + crystal + "' is not a frequency in MHz");
        }
        // The user's spelling is stored, not the parsed number, so no digits change through
        // formatting.
        properties["FlashCrystalFreq"] = crystal;
    }
    // The limit is 71582788, the largest count whose product with 30 still fits in a signed 32-bit
    // integer (2147483640).
    ApplyNumber(settings, "timeout", "FlashTimeoutValue", properties, INT32_MAX / 30);
    if (settings.Has("profile-pll1")) {
        // Written as lower-case hex without a prefix: 0x1F becomes "1f".
        properties["FlashProfilePLL1"] =
            FormatText("%x", ParseHexNumber(settings.ValueOr("profile-pll1", ""), "--profile-pll1"));
    }
    if (settings.Has("profile-pll2")) {
        properties["FlashProfilePLL2"] =
            FormatText("%x", ParseHexNumber(settings.ValueOr("profile-pll2", ""), "--profile-pll2"));
    }
    // The limits are those of 16-bit and 8-bit unsigned fields: 65535 for this setting, 255 for
    // the two after it.
    ApplyNumber(settings, "profile-hclk", "FlashProfileHCLK", properties, UINT16_MAX);
    ApplyNumber(settings, "profile-rwait", "FlashProfileRWAIT", properties, UINT8_MAX);
    ApplyNumber(settings, "profile-ewait", "FlashProfileEWAIT", properties, UINT8_MAX);
    ApplyValue(settings, "profile-report", "FlashProfileOutput", properties);
}

}  // namespace

std::string SectorPropertyName(const SectorId& sector) {
    return "FlashBank" + std::to_string(sector.uiBank) + "Sector" + std::to_string(sector.uiSector);
}

PropertyMap BuildHostProperties(const std::string& command, const SettingValues& settings,
                                const std::vector<SectorId>& sectors) {
    // A copy, so the shared defaults stay unchanged for the next call.
    PropertyMap properties = DefaultProperties();
    ApplySectors(command, settings, sectors, properties);
    ApplyNamedSettings(settings, properties);
    // Set after the named settings, so verify-only given as off cannot turn a verify into a
    // programming run.
    if (command == "verify") {
        properties["FlashProgramVerifyOnly"] = "1";
    }
    // Applied last, so a property given by its own name wins over the named settings and over the
    // value that verify has just set.
    for (const auto& [name, value] : settings.properties) {
        properties[name] = value;
    }
    return properties;
}

}  // namespace tolflash
