#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include "VersionReport.h"
#include "toolkit/ArgumentParsing.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::ExitCode;
using toolkit::ParseArguments;
using toolkit::ParseStop;

namespace {

// The long option names, with a short one where a flash tool's users expect it.
std::string FlagNames(const std::string& name) {
    // CLI11 counts a name marked '!' against the flag, so --no-json arrives as a negative count
    // and is stored as "0". For "quiet" the whole text is "-q,--quiet,!--no-quiet".
    const std::string names = "--" + name + ",!--no-" + name;
    return name == "quiet" ? "-q," + names : name == "verbose" ? "-v," + names : names;
}

// A flag given a value (--fresh=no) takes what CLI11 reads as on or off; anything else is refused here,
// before CLI11's own reading of it would throw past the parse.
const CLI::Validator& FlagValue() {
    static const CLI::Validator validator(
        [](const std::string& value) -> std::string {
            try {
                CLI::detail::to_flag_value(value);
                return "";
            } catch (const std::exception&) {
                return "a flag takes no value, or true or false (on or off, yes or no, 1 or 0), not '" +
                       value + "'";
            }
        },
        "");
    return validator;
}

// An option that needs a value takes the next argument whatever it is; one that looks like a long option
// (erase --crystal --json) is a value forgotten, not a value. A file whose name starts so can be given as
// ./--name.
CLI::Validator ValueNotOption(const std::string& valueName) {
    return CLI::Validator(
        [valueName](const std::string& value) -> std::string {
            if (value.size() > 2 && value.compare(0, 2, "--") == 0) {
                return "expected " + valueName + ", not the option " + value + " (the value is missing)";
            }
            return "";
        },
        "");
}

// The help names a flag and its negation without CLI11's "{false}" beside the negation, which reads as the
// flag's default; a help text says the default where it is not off.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        if (positional || option->get_fnames().empty()) {
            return CLI::Formatter::make_option_name(option, positional);
        }
        std::string names;
        for (const std::string& name : option->get_snames()) {
            names += (names.empty() ? "-" : ",-") + name;
        }
        for (const std::string& name : option->get_lnames()) {
            names += (names.empty() ? "--" : ",--") + name;
        }
        return names;
    }
};

void AddSetting(CLI::App& command, const SettingSpec& spec, SettingValues& settings) {
    const std::string name = spec.pName;
    auto& values = settings.values;
    switch (spec.kind) {
        case SettingKind::kFlag:
            command
                .add_flag_function(
                    FlagNames(name), [&values, name](int64_t count) { values[name] = count > 0 ? "1" : "0"; },
                    spec.pHelp)
                ->check(FlagValue());
            break;
        case SettingKind::kValue:
            command
                .add_option_function<std::string>(
                    "--" + name, [&values, name](const std::string& value) { values[name] = value; },
                    spec.pHelp)
                ->type_name(spec.pValueName)
                ->check(ValueNotOption(spec.pValueName));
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
                ->check(ValueNotOption(spec.pValueName))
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
            "set a host property (flash option) by name; repeatable; wins over everything else")
        ->type_name("NAME=VALUE")
        ->check(ValueNotOption("NAME=VALUE"))
        ->allow_extra_args(false)
        ->take_all();
}

void AddCommand(CLI::App& app, const CommandSpec& spec, Invocation& invocation) {
    CLI::App* command = app.add_subcommand(spec.pName, spec.pHelp);
    command->callback([&invocation, name = std::string(spec.pName)] { invocation.sCommand = name; });
    if (spec.bit == kProgramCommand || spec.bit == kVerifyCommand) {
        command->add_option("image", invocation.sImage, "image file")->required();
    }
    if (spec.bit == kReadCommand) {
        command->add_option("address", invocation.sAddress, "first address (hex with 0x, or decimal)")
            ->required();
        command->add_option("length", invocation.sLength, "number of bytes")->required();
        command->add_option("file", invocation.sOutputFile, "output file (raw binary; - for standard output)")
            ->required();
    }
    command
        ->add_option("--options", invocation.sOptionsFile,
                     "options file (TOML); default: tolflash.toml in the working directory")
        ->check(ValueNotOption("FILE"));
    for (const SettingSpec& setting : SettingSpecs()) {
        if ((setting.uiCommands & spec.bit) != 0) {
            AddSetting(*command, setting, invocation.settings);
        }
    }
    AddPropertyOption(*command, invocation.settings);
}

// --json given to a command that offers it (or to no command yet): a usage error is then a JSON result too.
// gdb-proxy offers none, as its standard output may be GDB's connection.
bool AsksForJson(int argc, const char* const* argv, const std::string& command) {
    if (!command.empty() && (FindSetting("json")->uiCommands & CommandBitOf(command)) == 0) {
        return false;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--json") {
            return true;
        }
        std::string value = argument.substr(std::min<size_t>(argument.size(), 7));
        if (argument.compare(0, 7, "--json=") == 0 && FlagValue()(value).empty() &&
            CLI::detail::to_flag_value(value) > 0) {
            return true;
        }
    }
    return false;
}

// The first argument that names a command, for the result of a run that ended in a usage error.
std::string NamedCommand(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (CommandBitOf(argv[i]) != 0) {
            return argv[i];
        }
    }
    return "";
}

// The first argument names the command (or is --help or --version, which CLI11 answers); CLI11 would call a
// name it does not know a missing subcommand.
std::optional<std::string> CommandProblem(int argc, const char* const* argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h" || first == "--version") {
        return std::nullopt;
    }
    std::string commands;
    for (const CommandSpec& spec : CommandSpecs()) {
        commands += (commands.empty() ? "" : ", ") + std::string(spec.pName);
    }
    const std::string list = "; the commands are " + commands + " (tolflash --help tells what each does)\n";
    if (argc < 2) {
        return "a command is required" + list;
    }
    if (first[0] == '-') {
        return "the command comes before its options ('" + first + "' is an option)" + list;
    }
    if (CommandBitOf(first) == 0) {
        return "unknown command '" + first + "'" + list;
    }
    return std::nullopt;
}

}  // namespace

CommandLineResult ParseCommandLine(int argc, const char* const* argv) {
    Invocation invocation;
    CLI::App app("tolflash: program, verify, erase and profile Tolvaric flash through the flash plug-in",
                 "tolflash");
    app.set_version_flag("--version", VersionText,
                         "show the versions of tolflash, the plug-in and the tree's algorithm libraries");
    app.require_subcommand(1);
    app.formatter(std::make_shared<HelpFormatter>());
    for (const CommandSpec& spec : CommandSpecs()) {
        AddCommand(app, spec, invocation);
    }
    CommandLineResult result;
    result.sCommand = NamedCommand(argc, argv);
    result.bJson = AsksForJson(argc, argv, result.sCommand);
    if (const std::optional<std::string> problem = CommandProblem(argc, argv)) {
        result.exitCode = static_cast<int>(ExitCode::kUsageError);
        result.sText = *problem;
        return result;
    }
    if (const std::optional<ParseStop> stop = ParseArguments(app, argc, argv)) {
        result.exitCode = stop->exitCode;
        result.sText = stop->sText;
        return result;
    }
    result.invocation = std::move(invocation);
    return result;
}

}  // namespace tolflash
