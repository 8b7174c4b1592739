#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include "ToolError.h"

namespace tolflash {
namespace {

struct CommandSpec {
    const char* pName;
    const char* pHelp;
    bool bFlashOperation;
};

const CommandSpec kCommands[] = {
    {"info", "identify the device and show its flash banks, sectors, OTP and correction areas", false},
    {"program", "erase as needed, program and verify an image (ELF, Intel HEX, S-record, raw binary)", true},
    {"verify", "compare the flash with an image without changing it", true},
    {"erase", "erase the selected sectors (default: all) or the given ranges", true},
    {"blank-check", "check that the flash (or the given ranges) is erased", true},
    {"profile", "measure the flash cells of the selected sectors (default: all) and write a report", true},
    {"compare", "profile twice and compare the two measurements against the configured limits", true},
    {"read", "read target memory into a file", false},
};

// The long option names, with a short one where a flash tool's users expect it.
std::string FlagNames(const std::string& name) {
    const std::string names = "--" + name + ",!--no-" + name;
    return name == "quiet" ? "-q," + names : name == "verbose" ? "-v," + names : names;
}

void AddSetting(CLI::App& command, const SettingSpec& spec, SettingValues& settings) {
    const std::string name = spec.pName;
    auto& values = settings.values;
    switch (spec.kind) {
        case SettingKind::kFlag:
            command.add_flag_function(
                FlagNames(name), [&values, name](int64_t count) { values[name] = count > 0 ? "1" : "0"; },
                spec.pHelp);
            break;
        case SettingKind::kValue:
            command
                .add_option_function<std::string>(
                    "--" + name, [&values, name](const std::string& value) { values[name] = value; },
                    spec.pHelp)
                ->type_name(spec.pValueName);
            break;
        case SettingKind::kList:
            command
                .add_option_function<std::vector<std::string>>(
                    "--" + name,
                    [&values, name](const std::vector<std::string>& items) {
                        std::string& joined = values[name];
                        for (const std::string& item : items) {
                            joined += (joined.empty() ? "" : ",") + item;
                        }
                    },
                    spec.pHelp)
                ->type_name(spec.pValueName)
                ->allow_extra_args(false)
                ->take_all();
            break;
    }
}

void AddPropertyOption(CLI::App& command, SettingValues& settings) {
    auto& properties = settings.properties;
    command
        .add_option_function<std::vector<std::string>>(
            "--set",
            [&properties](const std::vector<std::string>& assignments) {
                for (const std::string& assignment : assignments) {
                    const size_t equals = assignment.find('=');
                    if (equals == std::string::npos || equals == 0) {
                        throw CLI::ValidationError("--set", "expected Name=Value, not '" + assignment + "'");
                    }
                    properties[assignment.substr(0, equals)] = assignment.substr(equals + 1);
                }
            },
            "set any host property (flash option) by name; repeatable")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false)
        ->take_all();
}

void AddCommand(CLI::App& app, const CommandSpec& spec, Invocation& invocation) {
    CLI::App* command = app.add_subcommand(spec.pName, spec.pHelp);
    command->callback([&invocation, name = std::string(spec.pName)] { invocation.sCommand = name; });
    if (std::string(spec.pName) == "program" || std::string(spec.pName) == "verify") {
        command->add_option("image", invocation.sImage, "image file")->required();
    }
    if (std::string(spec.pName) == "read") {
        command->add_option("address", invocation.sAddress, "first address (hex with 0x, or decimal)")
            ->required();
        command->add_option("length", invocation.sLength, "number of bytes")->required();
        command->add_option("file", invocation.sOutputFile, "output file (raw binary)")->required();
    }
    command->add_option("--options", invocation.sOptionsFile,
                        "options file (TOML); default: tolflash.toml in the working directory");
    for (const SettingSpec& setting : SettingSpecs()) {
        if (spec.bFlashOperation || !setting.bFlashOperation) {
            AddSetting(*command, setting, invocation.settings);
        }
    }
    AddPropertyOption(*command, invocation.settings);
}

}  // namespace

CommandLineResult ParseCommandLine(int argc, const char* const* argv) {
    Invocation invocation;
    CLI::App app("tolflash: program, verify, erase and profile Tolvaric flash through the flash plug-in",
                 "tolflash");
    app.require_subcommand(1);
    for (const CommandSpec& spec : kCommands) {
        AddCommand(app, spec, invocation);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return {std::nullopt, code == 0 ? 0 : static_cast<int>(ExitCode::kUsageError)};
    }
    return {std::move(invocation), 0};
}

}  // namespace tolflash
