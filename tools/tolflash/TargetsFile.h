// The targets file of a production run: a TOML array of tables, one [[board]] per board, each with a name and
// the keys of the options file (the options that differ from board to board: gdb, gdb-server, core, chip,
// state, patch, ...). For example:
//
//     [[board]]
//     name = "left"
//     gdb = "127.0.0.1:3333"
//     core = "r4be"
//
//     [[board]]
//     name = "sim-2"
//     chip = "tv5701-r4be"
//     state = "boards/sim-2.state"
#pragma once

#include <string>
#include <vector>

#include "Settings.h"

namespace tolflash {

struct TargetBoard {
    std::string sName;
    size_t uiLine = 0;        // of its name in the file
    size_t uiTargetLine = 0;  // of its gdb key, else its state key, else its name
    SettingValues settings;   // its keys, each with its place in the file as origin
};

// The boards of a targets file from its bytes; `source` names the file in messages, `shared` are the settings
// every board gets besides its own (the command line's and the options file's). Every refusal is a usage
// error that names the file and the line: text that does not parse, a key that is no option or belongs to the
// whole run, a value of the wrong kind, a board without a name, and two boards with the same name, the same
// GDB server or the same state file.
std::vector<TargetBoard> ReadTargetsText(const std::string& text, const std::string& source,
                                         const SettingValues& shared);
// ReadTargetsText of the file at `path`; a file that cannot be read is a usage error too.
std::vector<TargetBoard> ReadTargetsFile(const std::string& path, const SettingValues& shared);

}  // namespace tolflash
