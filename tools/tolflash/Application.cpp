#include "Application.h"

#include <toml++/toml.h>
#include <boost/filesystem.hpp>

#include "Commands.h"
#include "JsonText.h"
#include "OptionsFile.h"
#include "ProductionRun.h"
#include "hostkit/ReplacingFile.h"
#include "toolkit/Interruption.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using flashkit::ChooseConsoleMode;
using flashkit::ConsoleMode;
using toolkit::ExitCode;
using toolkit::InterruptionHandling;
using toolkit::InterruptionRequested;
using toolkit::kInterruptedText;
using toolkit::ToolError;

namespace {

constexpr const char* kProjectOptionsFile = "tolflash.toml";

// The options file beneath the command line.
SettingLayers ReadLayers(const Invocation& invocation) {
    SettingLayers layers;
    layers.commandLine = invocation.settings;
    if (!invocation.sOptionsFile.empty()) {
        layers.sFileName = invocation.sOptionsFile;
    } else if (boost::filesystem::exists(kProjectOptionsFile)) {
        layers.sFileName = kProjectOptionsFile;
    }
    if (!layers.sFileName.empty()) {
        layers.file = ReadOptionsFile(layers.sFileName);
    }
    AddBoardLayer(layers);
    return layers;
}

toml::array TextArray(const std::vector<std::string>& texts) {
    toml::array array;
    for (const std::string& text : texts) {
        array.push_back(text);
    }
    return array;
}

// Serves successful runs too, through PrintJson: `ok` follows from the code, and the error key is
// left out when the text is empty.
toml::table FailureJson(const std::string& command, ExitCode code, const std::string& error) {
    toml::table json;
    json.insert_or_assign("command", command);
    json.insert_or_assign("ok", code == ExitCode::kSuccess);
    json.insert_or_assign("exitCode", static_cast<int64_t>(code));
    if (!error.empty()) {
        json.insert_or_assign("error", error);
    }
    return json;
}

std::string ResultJson(const std::string& command, ExitCode code, const std::string& error,
                       const Console& console, CommandResult& result) {
    toml::table json = std::move(result.fields);
    for (auto&& [key, value] : FailureJson(command, code, error)) {
        json.insert_or_assign(key, std::move(value));
    }
    if (!result.sSummary.empty()) {
        json.insert_or_assign("summary", result.sSummary);
    }
    json.insert_or_assign("messages", TextArray(console.Messages()));
    json.insert_or_assign("reportedErrors", TextArray(console.ReportedErrors()));
    json.insert_or_assign("warnings", TextArray(console.Warnings()));
    return JsonText(json);
}

// --result-file: the JSON result also in a file, for the supervisor of a production run (whose boards show
// their plain output meanwhile). Written whole, or not at all.
void WriteResultFile(const std::string& path, const std::string& json) {
    try {
        hostkit::ReplacingFile file(path);
        file.Stream() << json << '\n';
        file.Commit();
    } catch (const std::runtime_error&) {
        // No result file is what the supervisor reads as a board that handed back nothing.
    }
}

// Help and version go to standard output; a usage error to standard error, or as the JSON result.
int EndWithoutCommand(const CommandLineResult& parsed, std::ostream& out, std::ostream& err) {
    if (parsed.exitCode == 0) {
        out << parsed.sText;
    } else if (parsed.bJson) {
        std::string error = parsed.sText;
        while (!error.empty() && error.back() == '\n') {
            error.pop_back();
        }
        out << JsonText(FailureJson(parsed.sCommand, ExitCode::kUsageError, error)) << '\n';
    } else {
        err << parsed.sText;
    }
    return parsed.exitCode;
}

}  // namespace

int RunTolflash(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                bool outputIsTerminal) {
    const InterruptionHandling interruptions;
    const CommandLineResult parsed = ParseCommandLine(argc, argv);
    if (!parsed.invocation) {
        return EndWithoutCommand(parsed, out, err);
    }
    const Invocation& invocation = *parsed.invocation;
    SettingLayers layers;
    try {
        layers = ReadLayers(invocation);
    } catch (const ToolError& error) {
        if (parsed.bJson) {
            out << JsonText(FailureJson(invocation.sCommand, error.Code(), error.what())) << '\n';
        } else {
            err << "tolflash: error: " << error.what() << '\n';
        }
        return static_cast<int>(error.Code());
    }
    const SettingValues settings = layers.Merged();
    if (IsProductionRun(invocation, settings)) {
        return RunProduction(invocation, layers, argc, argv, out, err, outputIsTerminal);
    }
    // A read into standard output leaves it to the bytes read: what tolflash says goes to standard error.
    const bool dataOnOutput =
        invocation.sCommand == "read" && hostkit::IsStandardOutput(invocation.sOutputFile);
    std::ostream& said = dataOnOutput ? err : out;
    Console console(
        ChooseConsoleMode(settings.IsOn("quiet"), settings.IsOn("json"), outputIsTerminal && !dataOnOutput),
        said, err);
    CommandResult result;
    ExitCode code = ExitCode::kSuccess;
    std::string error;
    try {
        RunCommand(invocation, layers, console, result);
    } catch (const ToolError& failure) {
        code = failure.Code();
        error = failure.what();
    } catch (const std::exception& failure) {
        code = ExitCode::kTargetError;
        error = failure.what();
    }
    // Whatever an interruption made fail, the run ends as interrupted (the flash was kept on the way out).
    if (code != ExitCode::kSuccess && InterruptionRequested()) {
        code = ExitCode::kInterrupted;
        error = kInterruptedText;
    }
    if (code == ExitCode::kInterrupted) {
        console.Interrupted();
    } else if (code != ExitCode::kSuccess) {
        console.Error(error);
    } else if (!result.sSummary.empty()) {
        console.Line(result.sSummary);
    }
    if (console.Mode() == ConsoleMode::kJson || settings.Has("result-file")) {
        const std::string json =
            ResultJson(invocation.sCommand, code, console.Presented(error), console, result);
        if (console.Mode() == ConsoleMode::kJson) {
            said << json << '\n';
        }
        if (settings.Has("result-file")) {
            WriteResultFile(settings.ValueOr("result-file", ""), json);
        }
    }
    return static_cast<int>(code);
}

}  // namespace tolflash
