#include "OptionsFile.h"

#include <toml++/toml.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::ToolError;
using toolkit::UsageError;

namespace {

// Builds the error and leaves the throw to the caller. The line is the one where the key stands,
// which gives messages such as "my.toml:4: unknown option 'x'".
ToolError KeyError(const std::string& source, const toml::key& key, const std::string& what) {
    std::ostringstream text;
    text << source << ':' << key.source().begin.line << ": " << what;
    return UsageError(text.str());
}

// The text of a scalar: strings as they are, booleans as "1"/"0", numbers in decimal.
std::optional<std::string> ScalarText(const toml::node& node) {
    if (const auto* text = node.as_string()) {
        return text->get();
    }
    if (const auto* flag = node.as_boolean()) {
        return flag->get() ? "1" : "0";
    }
    if (const auto* integer = node.as_integer()) {
        return std::to_string(integer->get());
    }
    if (const auto* real = node.as_floating_point()) {
        // The stream's default format drops a zero fraction, so crystal = 16.0 becomes "16".
        std::ostringstream text;
        text << real->get();
        return text.str();
    }
    // Arrays, tables, dates and times have no single text; the callers turn this into an error at
    // the key.
    return std::nullopt;
}

// A lone scalar counts as a list of one. The items of an array are joined by commas, so
// ["0x0-0x7FFF", "0x20000-0x3FFFF"] becomes "0x0-0x7FFF,0x20000-0x3FFFF"; an empty array gives an
// empty text and a nested one is refused.
std::string ListText(const std::string& source, const toml::key& key, const toml::node& node) {
    const toml::array* items = node.as_array();
    if (items == nullptr) {
        const std::optional<std::string> text = ScalarText(node);
        if (!text) {
            throw KeyError(source, key, "'" + std::string(key.str()) + "' takes a text or a list of texts");
        }
        return *text;
    }
    std::string joined;
    for (const toml::node& item : *items) {
        const std::optional<std::string> text = ScalarText(item);
        if (!text) {
            throw KeyError(source, key, "'" + std::string(key.str()) + "' takes a list of texts");
        }
        joined += (joined.empty() ? "" : ",") + *text;
    }
    return joined;
}

std::string SettingText(const std::string& source, const toml::key& key, const toml::node& node,
                        const SettingSpec& spec) {
    if (spec.kind == SettingKind::kList) {
        return ListText(source, key, node);
    }
    // ScalarText would accept 1 or "yes" as well, so a flag has to be a real boolean before it
    // gets there.
    if (spec.kind == SettingKind::kFlag && !node.is_boolean()) {
        throw KeyError(source, key, "'" + std::string(key.str()) + "' takes true or false");
    }
    const std::optional<std::string> text = ScalarText(node);
    if (!text) {
        throw KeyError(source, key, "'" + std::string(key.str()) + "' takes a single value");
    }
    return *text;
}

void ReadProperties(const std::string& source, const toml::key& key, const toml::node& node,
                    SettingValues& settings) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
        throw KeyError(source, key, "'properties' must be a table of Name = value");
    }
    for (const auto& [name, value] : *table) {
        const std::optional<std::string> text = ScalarText(value);
        if (!text) {
            // Passing the property's own key makes the error point at its line instead of the
            // table's.
            throw KeyError(source, name, "property '" + std::string(name.str()) + "' takes a single value");
        }
        settings.properties[std::string(name.str())] = *text;
    }
}

}  // namespace

SettingValues ReadOptionsText(const std::string& text, const std::string& source) {
    toml::table root;
    try {
        root = toml::parse(text, std::string_view(source));
    } catch (const toml::parse_error& error) {
        std::ostringstream message;
        message << source << ':' << error.source().begin.line << ": " << error.description();
        throw UsageError(message.str());
    }
    return ReadOptionsTable(root, source);
}

SettingValues ReadOptionsTable(const toml::table& root, const std::string& source,
                               const std::function<bool(const std::string&)>& skip) {
    SettingValues settings;
    for (const auto& [key, node] : root) {
        if (skip && skip(std::string(key.str()))) {
            continue;
        }
        if (key.str() == "properties") {
            ReadProperties(source, key, node, settings);
            continue;
        }
        const SettingSpec* spec = FindSetting(std::string(key.str()));
        if (spec == nullptr) {
            throw KeyError(source, key, "unknown option '" + std::string(key.str()) + "'");
        }
        settings.values[spec->pName] = SettingText(source, key, node, *spec);
        settings.origins[spec->pName] =
            source + ':' + std::to_string(key.source().begin.line) + ": " + std::string(key.str());
    }
    return settings;
}

std::string ReadSettingsFile(const std::string& path, const std::string& kind) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw UsageError(path + ": is a directory, not " + kind);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw UsageError(path + ": cannot open " + kind);
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

SettingValues ReadOptionsFile(const std::string& path) {
    return ReadOptionsText(ReadSettingsFile(path, "an options file"), path);
}

}  // namespace tolflash
