// The commands of tolflash (commands/, one file each): each prepares what it needs, drives the plug-in
// through the session and records its figures in its typed result, which is written here as the closing
// summary and the fields of the JSON result. Every figure comes from what the target did or from what the
// load was planned to write, never from the image alone.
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
void RunCommand(const Invocation& invocation, const SettingLayers& layers, Console& console,
                CommandResult& result);

}  // namespace tolflash
