#include "TargetsFile.h"

#include <toml++/toml.h>
#include <map>
#include <set>

#include "OptionsFile.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::ToolError;
using toolkit::UsageError;

namespace {

// The keys that belong to the whole run, never to one board.
const std::set<std::string>& RunKeys() {
    static const std::set<std::string> keys = {
        "targets",     "board",        "stop-on-failure", "log",           "json",        "quiet",
        "serial-file", "serial-start", "serial-step",     "serial-number", "result-file", "wait-for-go"};
    return keys;
}

ToolError PlaceError(const std::string& source, size_t line, const std::string& what) {
    return UsageError(source + ':' + std::to_string(line) + ": " + what);
}

std::string BoardName(const toml::table& table, const std::string& source) {
    const toml::node* name = table.get("name");
    if (name == nullptr) {
        throw PlaceError(source, table.source().begin.line, "a [[board]] without a name");
    }
    const auto* text = name->as_string();
    if (text == nullptr || text->get().empty()) {
        throw PlaceError(source, name->source().begin.line, "'name' takes a text that is not empty");
    }
    return text->get();
}

TargetBoard ReadBoard(const toml::table& table, const std::string& source) {
    TargetBoard board;
    board.sName = BoardName(table, source);
    board.uiLine = table.get("name")->source().begin.line;
    for (const auto& [key, node] : table) {
        if (RunKeys().count(std::string(key.str())) != 0) {
            throw PlaceError(source, key.source().begin.line,
                             "'" + std::string(key.str()) + "' belongs to the whole run, not to a board");
        }
    }
    board.settings = ReadOptionsTable(table, source, [](const std::string& key) { return key == "name"; });
    board.uiTargetLine = board.uiLine;
    for (const char* key : {"state", "gdb"}) {
        if (const toml::node* node = table.get(key)) {
            board.uiTargetLine = node->source().begin.line;
        }
    }
    return board;
}

// What makes two boards one target: the GDB server, or the state file of a simulated chip (the chip's
// default one where none is given). The text names it in a refusal.
std::string TargetKey(const SettingValues& settings) {
    if (settings.Has("gdb")) {
        return "the GDB server " + settings.ValueOr("gdb", "");
    }
    if (settings.Has("state")) {
        return "the state file " + settings.ValueOr("state", "");
    }
    return settings.Has("chip") ? "the default state file of the chip " + settings.ValueOr("chip", "")
                                : "the default state file of the default chip";
}

void CheckDistinct(const std::vector<TargetBoard>& boards, const std::string& source,
                   const SettingValues& shared) {
    std::map<std::string, const TargetBoard*> names;
    std::map<std::string, const TargetBoard*> targets;
    for (const TargetBoard& board : boards) {
        const auto [named, newName] = names.emplace(board.sName, &board);
        if (!newName) {
            throw PlaceError(source, board.uiLine,
                             "the name '" + board.sName + "' is also the board's at line " +
                                 std::to_string(named->second->uiLine));
        }
        SettingValues merged = shared;
        merged.MergeFrom(board.settings);
        const std::string key = TargetKey(merged);
        const auto [other, newTarget] = targets.emplace(key, &board);
        if (!newTarget) {
            throw PlaceError(source, board.uiTargetLine,
                             "board '" + board.sName + "' would work on " + key + " of board '" +
                                 other->second->sName + "' (line " + std::to_string(other->second->uiLine) +
                                 ")");
        }
    }
}

}  // namespace

std::vector<TargetBoard> ReadTargetsText(const std::string& text, const std::string& source,
                                         const SettingValues& shared) {
    toml::table root;
    try {
        root = toml::parse(text, std::string_view(source));
    } catch (const toml::parse_error& error) {
        throw PlaceError(source, error.source().begin.line, std::string(error.description()));
    }
    for (const auto& [key, node] : root) {
        if (key.str() != "board") {
            throw PlaceError(
                source, key.source().begin.line,
                "unknown key '" + std::string(key.str()) + "' (a targets file holds [[board]] tables)");
        }
    }
    const toml::node* boardsNode = root.get("board");
    if (boardsNode == nullptr) {
        throw UsageError(source + ": no [[board]] table");
    }
    const toml::array* tables = boardsNode->as_array();
    if (tables == nullptr) {
        throw PlaceError(source, boardsNode->source().begin.line,
                         "'board' must be an array of tables ([[board]])");
    }
    std::vector<TargetBoard> boards;
    for (const toml::node& node : *tables) {
        const toml::table* table = node.as_table();
        if (table == nullptr) {
            throw PlaceError(source, node.source().begin.line,
                             "'board' must be an array of tables ([[board]])");
        }
        boards.push_back(ReadBoard(*table, source));
    }
    CheckDistinct(boards, source, shared);
    return boards;
}

std::vector<TargetBoard> ReadTargetsFile(const std::string& path, const SettingValues& shared) {
    return ReadTargetsText(ReadSettingsFile(path, "a targets file"), path, shared);
}

}  // namespace tolflash
