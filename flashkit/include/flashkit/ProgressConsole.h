// What the user sees: a progress bar per phase on a terminal (percent, bytes, rate, ETA), plain lines when
// the output is not a terminal, nothing but errors with --quiet, and with --json nothing at all until the
// closing JSON result. Phases come from the plug-in's progress indications and from the host's own count of
// bytes written; they may nest (an erase inside a program load), and the innermost one is shown.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "flashkit/ProgressEvents.h"

namespace flashkit {

enum class ConsoleMode { kTerminal, kPlain, kQuiet, kJson };

class ProgressConsole : public ProgressEvents {
  public:
    ProgressConsole(ConsoleMode mode, std::ostream& out, std::ostream& err);
    virtual ~ProgressConsole() = default;

    ConsoleMode Mode() const { return m_mode; }
    void ShowPathAs(const std::string& path, const std::string& shownAs) override;
    std::string Presented(std::string text) const;

    // A phase counted in bytes by the host itself.
    void BeginPhase(const std::string& title, uint64_t totalBytes) override;
    void AdvancePhase(uint64_t doneBytes) override;
    void EndPhase() override;
    // The phase ends unfinished: its line says where it stopped, not that it is done.
    void StopPhase() override;
    // A call into the plug-in begins, or ends as `succeeded` says. While it is in flight, the end of the
    // plug-in's progress indication is held back (a failing operation ends its indication on the way out):
    // it is shown as done once something follows it or the call succeeds, and as stopped when the call fails.
    void BeginPluginCall() override;
    void EndPluginCall(bool succeeded) override;
    // The plug-in's next progress indication updates once per step, `steps` in all: its percent is shown as
    // the share of the steps begun before, from 0, whatever share of the device's sectors the plug-in counts.
    void ExpectSteps(uint64_t steps);

    void Line(const std::string& text) override;
    void Warning(const std::string& text) override;
    void Error(const std::string& text) override;
    void Interrupted();  // the run ended because the user interrupted it

    void OnMessage(const std::string& text) override;
    void OnReportedError(const std::string& text) override;
    void OnBeginProgress(const std::string& title) override;
    void OnUpdateProgress(uint32_t percent, const std::string& text) override;
    void OnEndProgress() override;

  private:
    using Clock = std::chrono::steady_clock;
    struct Phase {
        std::string sTitle;
        uint64_t ullTotal = 0;  // 0: counted in percent only
        uint64_t ullDone = 0;
        uint32_t uiPercent = 0;
        std::string sText;
        Clock::time_point start;
        Clock::time_point lastDrawn;
        uint32_t uiLastReported = 0;  // plain mode: the last quarter reported
        uint64_t ullSteps = 0;        // ExpectSteps: the steps of the phase; 0: the percent as given
        uint64_t ullStepsBegun = 0;
    };

    void Begin(const std::string& title, uint64_t totalBytes);
    void Update(uint32_t percent, uint64_t doneBytes, const std::string& text);
    void End(bool finished = true);
    void ShowEnd(const Phase& phase, bool finished);
    // Shows the plug-in's ended indication held back, if any.
    void SettleHeldEnd(bool finished);
    void Draw(bool force);
    void ReportPlainProgress(Phase& phase);
    void ClearBar();
    void ToErrorStream(const std::string& text);
    std::string BarLine(const Phase& phase, bool finished) const;
    bool Talkative() const { return m_mode == ConsoleMode::kTerminal || m_mode == ConsoleMode::kPlain; }

    ConsoleMode m_mode;
    std::ostream& m_out;
    std::ostream& m_err;
    std::vector<Phase> m_vPhases;
    bool m_bInPluginCall = false;
    uint64_t m_ullExpectedSteps = 0;
    std::optional<Phase> m_heldEnd;  // the plug-in's indication that ended during the call, not shown yet
    bool m_bBarShown = false;
    std::vector<std::pair<std::string, std::string>> m_vPathsShownAs;
};

// Terminal when `out` is a terminal, plain otherwise; quiet and JSON when asked.
ConsoleMode ChooseConsoleMode(bool quiet, bool json, bool outputIsTerminal);

}  // namespace flashkit
