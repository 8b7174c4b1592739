#include "flashkit/ProgressConsole.h"

#include <algorithm>

#include "common/TextFormat.h"
#include "flashkit/QuantityText.h"
#include "toolkit/Interruption.h"

namespace flashkit {

using toolkit::kInterruptedText;

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

std::string DurationText(double seconds) {
    const auto whole = static_cast<long>(seconds + 0.5);
    return whole >= 60 ? FormatText("%ld:%02ld", whole / 60, whole % 60) : FormatText("%lds", whole);
}

}  // namespace

ConsoleMode ChooseConsoleMode(bool quiet, bool json, bool outputIsTerminal) {
    if (json) {
        return ConsoleMode::kJson;
    }
    if (quiet) {
        return ConsoleMode::kQuiet;
    }
    return outputIsTerminal ? ConsoleMode::kTerminal : ConsoleMode::kPlain;
}

ProgressConsole::ProgressConsole(ConsoleMode mode, std::ostream& out, std::ostream& err)
    : m_mode(mode), m_out(out), m_err(err) {}

void ProgressConsole::ShowPathAs(const std::string& path, const std::string& shownAs) {
    if (path != shownAs) {
        m_vPathsShownAs.emplace_back(path, shownAs);
    }
}

std::string ProgressConsole::Presented(std::string text) const {
    for (const auto& [path, shownAs] : m_vPathsShownAs) {
        for (size_t at = text.find(path); at != std::string::npos;
             at = text.find(path, at + shownAs.size())) {
            text.replace(at, path.size(), shownAs);
        }
    }
    return text;
}

void ProgressConsole::BeginPhase(const std::string& title, uint64_t totalBytes) {
    Begin(title, totalBytes);
}

void ProgressConsole::AdvancePhase(uint64_t doneBytes) {
    if (m_vPhases.empty()) {
        return;
    }
    const Phase& phase = m_vPhases.back();
    const uint64_t total = std::max<uint64_t>(phase.ullTotal, 1);
    Update(static_cast<uint32_t>(std::min<uint64_t>(doneBytes, total) * 100 / total), doneBytes, phase.sText);
}

void ProgressConsole::EndPhase() {
    End();
}

void ProgressConsole::StopPhase() {
    End(false);
}

void ProgressConsole::BeginPluginCall() {
    m_bInPluginCall = true;
}

void ProgressConsole::EndPluginCall(bool succeeded) {
    m_bInPluginCall = false;
    SettleHeldEnd(succeeded);
}

void ProgressConsole::Line(const std::string& text) {
    SettleHeldEnd(true);
    if (!Talkative()) {
        return;
    }
    ClearBar();
    m_out << Presented(text) << '\n' << std::flush;
    Draw(true);
}

void ProgressConsole::Warning(const std::string& text) {
    if (Talkative()) {
        ToErrorStream("tolflash: warning: " + text);
    }
}

void ProgressConsole::Error(const std::string& text) {
    if (m_mode != ConsoleMode::kJson) {
        ToErrorStream("tolflash: error: " + text);
    }
}

void ProgressConsole::Interrupted() {
    if (m_mode != ConsoleMode::kJson) {
        ToErrorStream(std::string("tolflash: ") + kInterruptedText);
    }
}

void ProgressConsole::ToErrorStream(const std::string& text) {
    ClearBar();
    m_out << std::flush;
    m_err << Presented(text) << '\n' << std::flush;
    Draw(true);
}

void ProgressConsole::OnMessage(const std::string& text) {
    Line(text);
}

void ProgressConsole::OnReportedError(const std::string& text) {
    if (m_mode != ConsoleMode::kJson) {
        ToErrorStream("plug-in error: " + text);
    }
}

void ProgressConsole::OnBeginProgress(const std::string& title) {
    Begin(title, 0);
    m_vPhases.back().ullSteps = m_ullExpectedSteps;
    m_ullExpectedSteps = 0;
}

void ProgressConsole::ExpectSteps(uint64_t steps) {
    m_ullExpectedSteps = steps;
}

void ProgressConsole::OnUpdateProgress(uint32_t percent, const std::string& text) {
    if (!m_vPhases.empty() && m_vPhases.back().ullSteps != 0) {
        Phase& phase = m_vPhases.back();
        percent = static_cast<uint32_t>(std::min(phase.ullStepsBegun, phase.ullSteps) * 100 / phase.ullSteps);
        ++phase.ullStepsBegun;
    }
    Update(std::min<uint32_t>(percent, 100), 0, text);
}

void ProgressConsole::OnEndProgress() {
    if (!m_bInPluginCall || m_vPhases.empty()) {
        End();
        return;
    }
    SettleHeldEnd(true);
    m_heldEnd = m_vPhases.back();
    m_vPhases.pop_back();
}

void ProgressConsole::SettleHeldEnd(bool finished) {
    if (m_heldEnd) {
        const Phase phase = *m_heldEnd;
        m_heldEnd.reset();
        ShowEnd(phase, finished);
    }
}

void ProgressConsole::Begin(const std::string& title, uint64_t totalBytes) {
    SettleHeldEnd(true);
    Phase phase;
    phase.sTitle = title;
    phase.ullTotal = totalBytes;
    phase.start = Clock::now();
    ClearBar();
    m_vPhases.push_back(phase);
    if (m_mode == ConsoleMode::kPlain) {
        // A title that already trails off ("Profiling sectors...") gets no second ellipsis.
        const bool trailsOff = title.size() >= 3 && title.compare(title.size() - 3, 3, "...") == 0;
        m_out << title << (totalBytes != 0 ? " (" + ByteText(totalBytes) + ")" : "")
              << (trailsOff ? "" : " ...") << '\n'
              << std::flush;
    }
    Draw(true);
}

void ProgressConsole::Update(uint32_t percent, uint64_t doneBytes, const std::string& text) {
    if (m_vPhases.empty()) {
        return;
    }
    SettleHeldEnd(true);
    Phase& phase = m_vPhases.back();
    const bool newText = text != phase.sText;
    phase.uiPercent = percent;
    phase.ullDone = doneBytes;
    phase.sText = text;
    if (m_mode == ConsoleMode::kPlain) {
        if (newText && !text.empty()) {
            m_out << "  " << text << FormatText(" (%u%%)", percent) << '\n' << std::flush;
        }
        ReportPlainProgress(phase);
    }
    Draw(false);
}

void ProgressConsole::End(bool finished) {
    if (m_vPhases.empty()) {
        return;
    }
    SettleHeldEnd(finished);
    const Phase phase = m_vPhases.back();
    m_vPhases.pop_back();
    ShowEnd(phase, finished);
}

void ProgressConsole::ShowEnd(const Phase& phase, bool finished) {
    if (m_mode == ConsoleMode::kTerminal) {
        m_out << '\r' << BarLine(phase, finished) << (finished ? "" : "  stopped") << "\x1b[K\n"
              << std::flush;
        m_bBarShown = false;
    } else if (m_mode == ConsoleMode::kPlain) {
        m_out << phase.sTitle << (finished ? ": done in " : ": stopped after ")
              << FormatText("%.2f s", Seconds(Clock::now() - phase.start)) << '\n'
              << std::flush;
    }
    Draw(true);
}

void ProgressConsole::ReportPlainProgress(Phase& phase) {
    if (phase.ullTotal == 0) {
        return;
    }
    // A line each time the count passes another quarter, with the percent it has reached.
    const uint32_t quarter = phase.uiPercent / 25;
    if (quarter > phase.uiLastReported && quarter < 4) {
        phase.uiLastReported = quarter;
        m_out << FormatText("  %u%% (%s of %s)", phase.uiPercent, ByteText(phase.ullDone).c_str(),
                            ByteText(phase.ullTotal).c_str())
              << '\n'
              << std::flush;
    }
}

void ProgressConsole::Draw(bool force) {
    if (m_mode != ConsoleMode::kTerminal || m_vPhases.empty()) {
        return;
    }
    Phase& phase = m_vPhases.back();
    const Clock::time_point now = Clock::now();
    if (!force && m_bBarShown && now - phase.lastDrawn < kRedrawInterval) {
        return;
    }
    phase.lastDrawn = now;
    m_out << '\r' << BarLine(phase, false) << "\x1b[K" << std::flush;
    m_bBarShown = true;
}

void ProgressConsole::ClearBar() {
    if (m_bBarShown) {
        m_out << "\r\x1b[K";
        m_bBarShown = false;
    }
}

std::string ProgressConsole::BarLine(const Phase& phase, bool finished) const {
    const uint32_t percent = finished ? 100 : phase.uiPercent;
    const int filled = static_cast<int>(percent * kBarWidth / 100);
    std::string line =
        FormatText("%-20s [%s%s] %3u%%", phase.sTitle.c_str(), std::string(filled, '#').c_str(),
                   std::string(kBarWidth - filled, '-').c_str(), percent);
    const double elapsed = Seconds(Clock::now() - phase.start);
    if (phase.ullTotal != 0) {
        const uint64_t done = finished ? phase.ullTotal : phase.ullDone;
        line += "  " + ByteText(done) + "/" + ByteText(phase.ullTotal);
        if (elapsed > 0) {
            line += FormatText("  %.1f KB/s", static_cast<double>(done) / 1000 / elapsed);
        }
    } else if (!phase.sText.empty() && !finished) {
        line += "  " + phase.sText;
    }
    if (finished) {
        line += FormatText("  done in %.2f s", elapsed);
    } else if (percent > 0 && percent < 100) {
        line += "  ETA " + DurationText(elapsed * (100 - percent) / percent);
    }
    return line;
}

}  // namespace flashkit
