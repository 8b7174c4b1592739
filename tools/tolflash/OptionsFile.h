// The options file (TOML) that keeps a project's settings. Its keys are the long option names of the command
// line; a [properties] table sets host properties by name, as --set does. For example:
//
//     chip = "tv5702-r4le"
//     verify-setting = "full"
//     crystal = 16.0
//     range = ["0x0-0x7FFF", "0x20000-0x3FFFF"]
//     [properties]
//     FlashProfileHCLK = 80
#pragma once

#include <toml++/toml.h>
#include <functional>
#include <string>

#include "Settings.h"

namespace tolflash {

// The settings of an options file from its text; `source` names the file in messages. Throws a usage error
// naming the file (and the line) for a text that does not parse, an unknown key or a value of the wrong kind.
SettingValues ReadOptionsText(const std::string& text, const std::string& source);
// The settings of one table of options (the whole file, or a board of a targets file), its keys but those
// that `skip` takes (for the caller to read) checked as ReadOptionsText checks them.
SettingValues ReadOptionsTable(const toml::table& table, const std::string& source,
                               const std::function<bool(const std::string&)>& skip = {});
// The bytes of a settings file (`kind`: "an options file"); a usage error naming the file when it is a
// directory or cannot be opened.
std::string ReadSettingsFile(const std::string& path, const std::string& kind);
// ReadOptionsText of the file at `path`; a file that cannot be opened is a usage error too.
SettingValues ReadOptionsFile(const std::string& path);

}  // namespace tolflash
