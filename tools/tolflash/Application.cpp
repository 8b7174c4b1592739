#include "Application.h"

#include <toml++/toml.h>
#include <boost/filesystem.hpp>

#include "Commands.h"
#include "OptionsFile.h"
#include "ToolError.h"

namespace tolflash {
namespace {

constexpr const char* kProjectOptionsFile = "tolflash.toml";

// The options file's settings under the command line's.
SettingValues MergedSettings(const Invocation& invocation) {
    SettingValues settings;
    if (!invocation.sOptionsFile.empty()) {
        settings = ReadOptionsFile(invocation.sOptionsFile);
    } else if (boost::filesystem::exists(kProjectOptionsFile)) {
        settings = ReadOptionsFile(kProjectOptionsFile);
    }
    settings.MergeFrom(invocation.settings);
    return settings;
}

toml::array TextArray(const std::vector<std::string>& texts) {
    toml::array array;
    for (const std::string& text : texts) {
        array.push_back(text);
    }
    return array;
}

void PrintJson(std::ostream& out, const std::string& command, ExitCode code, const std::string& error,
               const Console& console, CommandResult& result) {
    toml::table json = std::move(result.fields);
    json.insert_or_assign("command", command);
    json.insert_or_assign("ok", code == ExitCode::kSuccess);
    json.insert_or_assign("exitCode", static_cast<int64_t>(code));
    if (!error.empty()) {
        json.insert_or_assign("error", error);
    }
    if (!result.sSummary.empty()) {
        json.insert_or_assign("summary", result.sSummary);
    }
    json.insert_or_assign("messages", TextArray(console.Messages()));
    json.insert_or_assign("reportedErrors", TextArray(console.ReportedErrors()));
    out << toml::json_formatter{json} << '\n';
}

}  // namespace

int RunTolflash(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                bool outputIsTerminal) {
    const CommandLineResult parsed = ParseCommandLine(argc, argv);
    if (!parsed.invocation) {
        return parsed.exitCode;
    }
    const Invocation& invocation = *parsed.invocation;
    SettingValues settings;
    try {
        settings = MergedSettings(invocation);
    } catch (const ToolError& error) {
        err << "tolflash: error: " << error.what() << '\n';
        return static_cast<int>(error.Code());
    }
    Console console(ChooseConsoleMode(settings.IsOn("quiet"), settings.IsOn("json"), outputIsTerminal), out,
                    err);
    CommandResult result;
    ExitCode code = ExitCode::kSuccess;
    std::string error;
    try {
        RunCommand(invocation, settings, console, result);
    } catch (const ToolError& failure) {
        code = failure.Code();
        error = failure.what();
    } catch (const std::exception& failure) {
        code = ExitCode::kTargetError;
        error = failure.what();
    }
    if (code != ExitCode::kSuccess) {
        console.Error(error);
    } else if (!result.sSummary.empty()) {
        console.Line(result.sSummary);
    }
    if (console.Mode() == ConsoleMode::kJson) {
        PrintJson(out, invocation.sCommand, code, error, console, result);
    }
    return static_cast<int>(code);
}

}  // namespace tolflash
