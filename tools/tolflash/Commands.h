// The commands of tolflash: each prepares what it needs, drives the plug-in through the session and records
// its figures in the result (shown as the closing summary, or as fields of the JSON result).
#pragma once

#include <toml++/toml.h>
#include <string>

#include "CommandLine.h"
#include "Console.h"
#include "Settings.h"

namespace tolflash {

struct CommandResult {
    toml::table fields;    // the command's figures for the JSON result
    std::string sSummary;  // the closing line
};

// Throws a ToolError (or, from below, any std::exception) when the command fails; `result` holds what was
// found out before.
void RunCommand(const Invocation& invocation, const SettingValues& settings, Console& console,
                CommandResult& result);

}  // namespace tolflash
