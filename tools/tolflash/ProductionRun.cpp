#include "ProductionRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "BoardLines.h"
#include "ProductionLog.h"
#include "ProductionRecord.h"
#include "SerialCounter.h"
#include "SerialFormat.h"
#include "Sha256.h"
#include "TargetsFile.h"
#include "VersionReport.h"
#include "flashkit/NumberText.h"
#include "image/FileBytes.h"
#include "image/ImageError.h"
#include "sim/ChipDescription.h"
#include "toolkit/BoardProcess.h"
#include "toolkit/Interruption.h"
#include "toolkit/ToolError.h"
#include "toolkit/ToolLocations.h"

namespace tolflash {

using flashkit::ParseNumber;
using toolkit::BoardProcess;
using toolkit::ExitCode;
using toolkit::InputError;
using toolkit::InterruptionRequested;
using toolkit::ToolError;
using toolkit::UsageError;

namespace {

// How long one wait for the boards' output lasts before an interruption is looked at again.
constexpr int kWaitStepMs = 100;
constexpr const char* kDefaultCounterName = "serial.counter";

// The boards of the run: the targets file's, or the one target of the command line.
std::vector<TargetBoard> RunBoards(const SettingValues& settings) {
    if (settings.Has("targets")) {
        return ReadTargetsFile(settings.ValueOr("targets", ""), settings);
    }
    TargetBoard board;
    board.sName = "board";
    return {board};
}

std::string TargetText(const SettingValues& settings) {
    if (settings.Has("gdb")) {
        return "gdb:" + settings.ValueOr("gdb", "");
    }
    return "chip " + settings.ValueOr("chip", sim::DefaultChipName()) +
           (settings.Has("state") ? ", state " + settings.ValueOr("state", "") : "");
}

// Where the serial numbers come from: the number given, or the counter file; and which boards get one (the
// boards whose settings, the targets file's or the whole run's, give --serial).
struct SerialSource {
    std::optional<SerialCounter> counter;
    std::optional<uint64_t> given;
    uint64_t ullStep = 1;
    std::vector<bool> vBoards;
    size_t uiCount = 0;
};

std::optional<SerialSource> SerialSourceOf(const SettingValues& settings,
                                           const std::vector<SettingValues>& boards) {
    SerialSource source;
    std::vector<SerialFormat> formats;
    for (const SettingValues& board : boards) {
        source.vBoards.push_back(board.Has("serial"));
        if (board.Has("serial")) {
            formats.emplace_back(board.ValueOr("serial", ""), board.Label("serial"));
            ++source.uiCount;
        }
    }
    if (source.uiCount == 0) {
        return std::nullopt;
    }
    if (settings.Has("serial-number")) {
        if (source.uiCount > 1) {
            throw UsageError(
                settings.Label("serial-number") +
                ": one number for several boards; each board draws its own from the counter file");
        }
        source.given =
            ParseNumber(settings.ValueOr("serial-number", ""), settings.Label("serial-number"), UINT64_MAX);
        return source;
    }
    source.ullStep =
        ParseNumber(settings.ValueOr("serial-step", "1"), settings.Label("serial-step"), UINT32_MAX);
    if (source.ullStep == 0) {
        throw UsageError(settings.Label("serial-step") + ": the step must be 1 or more");
    }
    std::string path = settings.ValueOr("serial-file", "");
    if (path.empty()) {
        const std::filesystem::path log = settings.ValueOr("log", "");
        path =
            (log.has_parent_path() ? log.parent_path() / kDefaultCounterName : kDefaultCounterName).string();
    }
    source.counter.emplace(
        path, ParseNumber(settings.ValueOr("serial-start", "1"), settings.Label("serial-start"), INT64_MAX));
    // A damaged file is refused now, before any board is touched; so is a number a format cannot hold.
    const uint64_t last = source.counter->Peek() + (source.uiCount - 1) * source.ullStep;
    for (const SerialFormat& format : formats) {
        format.Bytes(last);
    }
    return source;
}

// The serial number of each board that gets one: the given one, or the counter's next ones (`reserve`:
// taken for good, else only looked at, for a run that changes nothing).
std::vector<std::optional<uint64_t>> SerialNumbers(std::optional<SerialSource>& source, size_t boards,
                                                   bool reserve) {
    std::vector<std::optional<uint64_t>> numbers(boards);
    if (!source) {
        return numbers;
    }
    uint64_t next = source->given ? *source->given
                    : reserve     ? source->counter->Reserve(source->uiCount, source->ullStep)
                                  : source->counter->Peek();
    for (size_t i = 0; i < boards; ++i) {
        if (source->vBoards[i]) {
            numbers[i] = next;
            next += source->ullStep;
        }
    }
    return numbers;
}

// The severity of an exit code, to end the run with its boards' worst: an interruption, then refused
// input, then a failed operation, then a verification that found a difference.
int Severity(int code) {
    switch (static_cast<ExitCode>(code)) {
        case ExitCode::kSuccess:
            return 0;
        case ExitCode::kVerificationFailed:
            return 1;
        case ExitCode::kTargetError:
            return 2;
        case ExitCode::kInputError:
            return 3;
        case ExitCode::kUsageError:
            return 4;
        case ExitCode::kInterrupted:
            return 5;
    }
    return 2;
}

// What one board's process ended with.
struct BoardEnd {
    int iExitCode = 0;
    std::string sError;
    std::string sSummary;
    nlohmann::json result;
    double dSeconds = 0;
    bool bStopped = false;  // stopped by the run because another board failed
};

bool IsExitCode(int code) {
    for (const ExitCode known :
         {ExitCode::kSuccess, ExitCode::kTargetError, ExitCode::kUsageError, ExitCode::kInputError,
          ExitCode::kVerificationFailed, ExitCode::kInterrupted}) {
        if (code == static_cast<int>(known)) {
            return true;
        }
    }
    return false;
}

// The board's end from its result file; `lastError` is the last line it wrote to standard error.
BoardEnd EndOf(const BoardProcess& process, const std::string& resultFile, const std::string& lastError) {
    BoardEnd end;
    std::ifstream file(resultFile, std::ios::binary);
    end.result = nlohmann::json::parse(file, nullptr, false);
    if (end.result.is_object() && end.result.value("exitCode", -1) == process.ExitCode()) {
        end.iExitCode = process.ExitCode();
        end.sError = end.result.value("error", "");
        end.sSummary = end.result.value("summary", "");
        return end;
    }
    // No result: the run was refused before its command began, or it crashed or was killed; what it said
    // last tells why.
    end.result = nullptr;
    end.iExitCode = IsExitCode(process.ExitCode()) && process.ExitCode() != 0
                        ? process.ExitCode()
                        : static_cast<int>(ExitCode::kTargetError);
    end.sError = "the board's tolflash ended without a result (exit code " +
                 std::to_string(process.ExitCode()) + ")" + (lastError.empty() ? "" : ": " + lastError);
    return end;
}

// A directory of the system's temporary one for the boards' result files, removed with them.
class ResultDirectory {
  public:
    ResultDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolflash-boards-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw InputError("cannot make a directory for the boards' results in " +
                             std::filesystem::temp_directory_path().string());
        }
        m_path = pattern;
    }
    ~ResultDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ResultDirectory(const ResultDirectory&) = delete;
    ResultDirectory& operator=(const ResultDirectory&) = delete;

    std::string File(size_t board) const { return (m_path / (std::to_string(board + 1) + ".json")).string(); }

  private:
    std::filesystem::path m_path;
};

class Production {
  public:
    Production(const Invocation& invocation, const SettingLayers& layers, int argc, const char* const* argv,
               std::ostream& out, std::ostream& err, bool outputIsTerminal)
        : m_invocation(invocation),
          m_settings(layers.Merged()),
          m_out(out),
          m_err(err),
          m_bJson(m_settings.IsOn("json")),
          m_bQuiet(m_settings.IsOn("quiet")),
          m_bTerminal(outputIsTerminal) {
        for (int i = 1; i < argc; ++i) {
            m_vArguments.emplace_back(argv[i]);
        }
    }

    int Run() {
        try {
            Prepare();
            Work();
        } catch (const ToolError& error) {
            return Refuse(error);
        }
        return Report();
    }

  private:
    void Prepare() {
        m_boards = RunBoards(m_settings);
        std::vector<SettingValues> boards;
        for (size_t i = 0; i < m_boards.size(); ++i) {
            boards.push_back(BoardSettings(i));
        }
        // Only a program load writes serial numbers; a verify compares the rest of the image.
        if (m_invocation.sCommand == "program") {
            m_serials = SerialSourceOf(m_settings, boards);
        }
        if (!m_settings.Has("log")) {
            return;
        }
        m_pLog = std::make_unique<ProductionLog>(m_settings.ValueOr("log", ""));
        m_run.sOperation = m_invocation.sCommand;
        m_run.sStation = StationName();
        m_run.sVersions = VersionText();
        m_run.sImage = m_invocation.sImage;
        if (!m_invocation.sImage.empty()) {
            try {
                const image::FileBytes file(m_invocation.sImage);
                m_run.sImageSha256 = Sha256Hex(file.View().data(), file.View().size());
            } catch (const image::ImageError&) {
                // The boards' runs refuse the image, naming the file.
            }
        }
    }

    // A program or erase starts its boards together: each checks its input (options, image, serial and
    // patches inside its flash) and identifies its target, then waits; only when every board is ready do
    // they go on, and one refusal calls the others off untouched.
    void Work() {
        const bool dryRun = m_settings.IsOn("dry-run");
        const bool changes = m_invocation.sCommand == "program" || m_invocation.sCommand == "erase";
        m_numbers = SerialNumbers(m_serials, m_boards.size(), !dryRun);
        m_ends = RunAll(m_numbers, dryRun, changes && !dryRun);
    }

    // The board's process shows its plain output for the run to relay, or with `quiet` only its errors; its
    // JSON result goes to its result file.
    std::vector<std::string> BoardArguments(size_t board, const std::optional<uint64_t>& serial, bool dryRun,
                                            bool quiet, bool together) const {
        std::vector<std::string> arguments = m_vArguments;
        arguments.insert(arguments.end(), {"--board", std::to_string(board + 1), "--no-json", "--result-file",
                                           m_results.File(board), quiet ? "--quiet" : "--no-quiet"});
        if (serial) {
            arguments.insert(arguments.end(), {"--serial-number", std::to_string(*serial)});
        }
        if (dryRun) {
            arguments.emplace_back("--dry-run");
        }
        if (together) {
            arguments.emplace_back("--wait-for-go");
        }
        return arguments;
    }

    // Every board's process at once (`together`: started together), each board's lines shown as they come
    // (each once the next one has come, so that its closing line comes after its log line), each end of a
    // board that was not a dry run logged.
    std::vector<BoardEnd> RunAll(const std::vector<std::optional<uint64_t>>& serials, bool dryRun,
                                 bool together) {
        const std::string program = toolkit::OwnExecutable();
        const bool relay = !m_bJson;
        std::vector<std::string> names;
        for (const TargetBoard& board : m_boards) {
            names.push_back(board.sName);
        }
        BoardLines lines(names, m_out, m_err, m_bTerminal);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<BoardProcess>> processes;
        std::vector<BoardProcess*> running;
        for (size_t i = 0; i < m_boards.size(); ++i) {
            try {
                processes.push_back(std::make_unique<BoardProcess>(
                    program, BoardArguments(i, serials[i], dryRun, m_bQuiet || !relay, together), together));
            } catch (const std::runtime_error& error) {
                throw ToolError(ExitCode::kTargetError, "board '" + m_boards[i].sName + "': " + error.what());
            }
            running.push_back(processes.back().get());
        }
        std::vector<BoardEnd> ends(m_boards.size());
        std::vector<std::optional<std::pair<std::string, bool>>> held(m_boards.size());  // line, on stderr
        std::vector<std::string> lastErrors(m_boards.size());
        std::vector<bool> reported(m_boards.size(), false);
        bool waiting = together;        // for every board to be ready
        std::optional<size_t> refused;  // the board that ended before all were ready
        bool stopping = false;
        for (size_t left = m_boards.size(); left > 0;) {
            BoardProcess::Step(running, kWaitStepMs);
            if (InterruptionRequested()) {
                StopAll(processes);
            }
            for (size_t i = 0; i < processes.size(); ++i) {
                for (const bool error : {false, true}) {
                    for (std::string& line : processes[i]->TakeLines(error)) {
                        if (error) {
                            lastErrors[i] = line;
                        }
                        if (relay && held[i]) {
                            lines.Show(i, held[i]->first, held[i]->second);
                        }
                        held[i] = std::make_pair(std::move(line), error);
                    }
                }
                if (reported[i] || !processes[i]->Ended()) {
                    continue;
                }
                reported[i] = true;
                --left;
                ends[i] = EndOf(*processes[i], m_results.File(i), lastErrors[i]);
                ends[i].dSeconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ends[i].bStopped = stopping;
                if (waiting) {
                    waiting = false;
                    refused = i;
                    CallOffAll(processes);
                } else if (!refused && !dryRun) {
                    Record(i, serials[i], ends[i]);
                }
                if (relay && held[i]) {
                    lines.Show(i, held[i]->first, held[i]->second);
                }
                if (ends[i].iExitCode != 0 && m_settings.IsOn("stop-on-failure") && !stopping) {
                    stopping = true;
                    StopAll(processes);
                }
            }
            if (waiting && std::all_of(processes.begin(), processes.end(),
                                       [](const auto& process) { return process->Ready(); })) {
                waiting = false;
                for (const auto& process : processes) {
                    process->Start();
                }
            }
        }
        lines.Finish();
        if (refused) {
            throw ToolError(static_cast<ExitCode>(ends[*refused].iExitCode),
                            "board '" + m_boards[*refused].sName + "': " + ends[*refused].sError +
                                " (no board was touched)");
        }
        return ends;
    }

    static void CallOffAll(const std::vector<std::unique_ptr<BoardProcess>>& processes) {
        for (const auto& process : processes) {
            process->CallOff();
        }
    }

    static void StopAll(const std::vector<std::unique_ptr<BoardProcess>>& processes) {
        for (const auto& process : processes) {
            process->Stop();
        }
    }

    SettingValues BoardSettings(size_t board) const {
        SettingValues settings = m_settings;
        settings.MergeFrom(m_boards[board].settings);
        return settings;
    }

    // The board's log line.
    void Record(size_t board, const std::optional<uint64_t>& serial, const BoardEnd& end) {
        const SettingValues settings = BoardSettings(board);
        if (m_pLog) {
            BoardRecord record;
            record.sName = m_boards[board].sName;
            record.sTarget = TargetText(settings);
            record.sVerifySetting = settings.ValueOr("verify-setting", "fast");
            record.serial = serial;
            record.dSeconds = end.dSeconds;
            record.iExitCode = end.iExitCode;
            record.sError = end.sError;
            record.result = end.result;
            m_pLog->Append(ProductionRecord(m_run, record, UtcNow())
                               .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
        }
    }

    int ExitCodeOfRun() const {
        int code = 0;
        for (const BoardEnd& end : m_ends) {
            if (!end.bStopped && Severity(end.iExitCode) > Severity(code)) {
                code = end.iExitCode;
            }
        }
        return code;
    }

    std::string Summary() const {
        std::string failed;
        size_t failures = 0;
        for (size_t i = 0; i < m_ends.size(); ++i) {
            if (m_ends[i].iExitCode != 0) {
                failed += (failures++ == 0 ? "" : ", ") + m_boards[i].sName;
            }
        }
        const std::string boards =
            std::to_string(m_ends.size()) + (m_ends.size() == 1 ? " board" : " boards");
        return failures == 0 ? boards + " succeeded"
                             : std::to_string(failures) + " of " + boards + " failed: " + failed;
    }

    int Report() {
        const int code = ExitCodeOfRun();
        if (m_bJson) {
            nlohmann::json boards = nlohmann::json::array();
            for (size_t i = 0; i < m_ends.size(); ++i) {
                nlohmann::json board =
                    m_ends[i].result.is_object() ? m_ends[i].result : nlohmann::json::object();
                board["name"] = m_boards[i].sName;
                board["target"] = TargetText(BoardSettings(i));
                board["exitCode"] = m_ends[i].iExitCode;
                board["ok"] = m_ends[i].iExitCode == 0;
                if (m_ends[i].iExitCode != 0) {
                    board["error"] = m_ends[i].sError;
                }
                if (m_numbers[i]) {
                    board["serialNumber"] = *m_numbers[i];
                }
                boards.push_back(std::move(board));
            }
            Print({{"command", m_invocation.sCommand},
                   {"ok", code == 0},
                   {"exitCode", code},
                   {"summary", Summary()},
                   {"boards", std::move(boards)}});
        } else if (!m_bQuiet || code != 0) {
            (code == 0 ? m_out : m_err) << Summary() << '\n';
        }
        return code;
    }

    int Refuse(const ToolError& error) {
        if (m_bJson) {
            Print({{"command", m_invocation.sCommand},
                   {"ok", false},
                   {"exitCode", static_cast<int>(error.Code())},
                   {"error", error.what()}});
        } else {
            m_err << "tolflash: error: " << error.what() << '\n';
        }
        return static_cast<int>(error.Code());
    }

    void Print(const nlohmann::json& json) {
        m_out << json.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) << '\n';
    }

    const Invocation& m_invocation;
    const SettingValues m_settings;
    std::ostream& m_out;
    std::ostream& m_err;
    const bool m_bJson;
    const bool m_bQuiet;
    const bool m_bTerminal;
    ResultDirectory m_results;
    std::vector<std::string> m_vArguments;  // the command line after the program's name
    std::vector<TargetBoard> m_boards;
    std::optional<SerialSource> m_serials;
    std::vector<std::optional<uint64_t>> m_numbers;
    std::unique_ptr<ProductionLog> m_pLog;
    RunRecord m_run;
    std::vector<BoardEnd> m_ends;
};

}  // namespace

bool IsProductionRun(const Invocation& invocation, const SettingValues& settings) {
    if ((CommandBitOf(invocation.sCommand) & kProductionCommands) == 0 || settings.Has("board")) {
        return false;
    }
    return settings.Has("targets") || settings.Has("log") ||
           (invocation.sCommand == "program" && settings.Has("serial") && !settings.Has("serial-number"));
}

void AddBoardLayer(SettingLayers& layers) {
    const SettingValues settings = layers.Merged();
    if (!settings.Has("board") || !settings.Has("targets")) {
        return;
    }
    const std::vector<TargetBoard> boards = ReadTargetsFile(settings.ValueOr("targets", ""), settings);
    const uint64_t number =
        ParseNumber(settings.ValueOr("board", ""), settings.Label("board"), boards.size());
    if (number == 0) {
        throw UsageError(settings.Label("board") + ": the boards are counted from 1");
    }
    layers.file.MergeFrom(boards[number - 1].settings);
}

int RunProduction(const Invocation& invocation, const SettingLayers& layers, int argc,
                  const char* const* argv, std::ostream& out, std::ostream& err, bool outputIsTerminal) {
    // A board that ended between saying it was ready and the word to go must not end the run with it: the
    // word is then written to a pipe that no process reads.
    std::signal(SIGPIPE, SIG_IGN);
    return Production(invocation, layers, argc, argv, out, err, outputIsTerminal).Run();
}

}  // namespace tolflash
