#include "HostCallSweep.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "SweepOptions.h"
#include "boundary/ExceptionSafeFlashDevice.h"
#include "common/TextFormat.h"

namespace sweep {
namespace {

using tolvaric::kProgramCounterId;

// Where the target's program counter stands before each case: the plug-in must put it back there.
constexpr uint32_t kPcBefore = 0x08003000;
constexpr FaultWay kFaultWays[] = {FaultWay::kErrorText, FaultWay::kStdException,
                                   FaultWay::kForeignException};

bool ReadsProperty(const std::vector<HostCall>& calls, size_t index, const std::string& name) {
    return index < calls.size() && calls[index].sOperation == "GetProperty" &&
           calls[index].sArguments == name;
}

// Whether the property that call `index` reads is one the plug-in can do without there: it asks first
// whether the host has it and reads it only then (the next call reads it again), or it asks for a sector's
// selection, which is off where the host has none.
bool OptionalRead(const std::vector<HostCall>& calls, size_t index) {
    const std::string& name = calls[index].sArguments;
    if (index > 0 && ReadsProperty(calls, index - 1, name)) {
        return false;  // the read after asking: the host said it has the property
    }
    return ReadsProperty(calls, index + 1, name) || name.compare(0, 9, "FlashBank") == 0;
}

// Whether call `index` clears the selected-sector masks: a symbol or memory access between the opening of
// the profiling progress and its first update.
bool ClearsSectorMasks(const std::vector<HostCall>& calls, size_t index) {
    const std::string& operation = calls[index].sOperation;
    if (operation != "GetSymbolValue" && operation != "WriteMemory") {
        return false;
    }
    for (size_t i = index; i-- > 0;) {
        if (calls[i].sOperation == "UpdateProgress") {
            return false;
        }
        if (calls[i].sOperation == "BeginProgress") {
            return calls[i].sArguments == "Profiling sectors...";
        }
    }
    return false;
}

// Whether the plug-in may pass over a fault `way` of call `index` of a clean run: an optional property that
// the host does not know takes its default, and a selected-sector mask of profiling that cannot be cleared is
// left as the loaded program holds it.
bool MayGoOn(const std::vector<HostCall>& clean, size_t index, FaultWay way) {
    const HostCall& call = clean[index];
    if (way == FaultWay::kErrorText && call.sOperation == "GetProperty") {
        return OptionalRead(clean, index);
    }
    return way != FaultWay::kForeignException && ClearsSectorMasks(clean, index);
}

std::string ReadText(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

}  // namespace

HostCallSweep::HostCallSweep(SweptOperation operation)
    : m_operation(std::move(operation)),
      m_chip(sim::LoadShippedChip(kSweptChip)),
      m_host(m_chip),
      m_faulty(m_host),
      m_device(m_faulty) {
    m_host.onBeginProgress = [this](const std::string&) { ++m_iOpenProgress; };
    m_host.onEndProgress = [this] { --m_iOpenProgress; };
}

void HostCallSweep::StartCase() {
    m_faulty.Heal();
    // Held writes go out, and the core and the flash controller are as after a reset.
    (void)m_host.Reset(1);
    for (const uint64_t address : std::set<uint64_t>(m_host.Breakpoints())) {
        (void)m_host.RemoveBreakpoint(address);
    }
    Paint(m_host.Device(), m_operation.before);
    SetSweepOptions(m_host, m_chip.Chip(), ReportPath());
    for (const auto& [name, value] : m_operation.vOptions) {
        m_host.SetOption(name, value);
    }
    std::remove(ReportPath().c_str());
    m_iOpenProgress = 0;
}

std::string HostCallSweep::RunOperation(const std::optional<Fault>& fault) {
    m_faulty.Heal();
    if (m_operation.prepare) {
        const std::string answer = m_operation.prepare(m_device);
        if (!answer.empty()) {
            return "the preparation failed: " + answer;
        }
    }
    (void)m_host.WriteRegister(kProgramCounterId, kPcBefore);
    m_faulty.StartJournal();
    if (fault) {
        m_faulty.FailCall(fault->uiCall, fault->way);
    }
    return m_operation.run(m_device);
}

SweepOutcome HostCallSweep::Run() {
    SweepOutcome outcome;
    if (const std::string answer = m_device.Connect(); !answer.empty()) {
        outcome.vProblems.push_back("FlashAvailable failed: " + answer);
        return outcome;
    }
    StartCase();
    const std::vector<std::string> clean = CheckCleanRun();
    m_clean = m_faulty.Calls();
    for (const std::string& problem : clean) {
        outcome.vProblems.push_back("clean run: " + problem);
    }
    outcome.uiCalls = m_clean.size();
    for (size_t index = 0; index < m_clean.size() && clean.empty(); ++index) {
        for (const FaultWay way : kFaultWays) {
            if (way == FaultWay::kErrorText && m_clean[index].sOperation == "GetInstallDirectory") {
                continue;  // it has no way to answer an error
            }
            ++outcome.uiCases;
            StartCase();
            const Fault fault{index, way};
            std::vector<std::string> problems = CheckFailure(fault, RunOperation(fault));
            for (const std::string& problem : CheckCleanRun()) {
                problems.push_back("run again: " + problem);
            }
            for (const std::string& problem : problems) {
                outcome.vProblems.push_back(FormatText("call %zu %s, %s: %s", index,
                                                       m_clean[index].Text().c_str(), FaultWayName(way),
                                                       problem.c_str()));
            }
        }
    }
    return outcome;
}

std::string HostCallSweep::ExpectedAnswer(const HostCall& failed, FaultWay way) const {
    if (way == FaultWay::kForeignException) {
        return kForeignExceptionText;
    }
    if (way == FaultWay::kErrorText && failed.sOperation == "GetProperty") {
        return "Unknown property \"" + failed.sArguments + "\"";
    }
    return m_faulty.FaultText();
}

std::vector<std::string> HostCallSweep::CheckFailure(const Fault& fault, const std::string& answer) {
    const std::vector<HostCall>& calls = m_faulty.Calls();
    const size_t index = fault.uiCall;
    if (calls.size() <= index || !calls[index].bFailed || calls[index].Text() != m_clean[index].Text()) {
        return {"the run went another way before the fault"};
    }
    std::vector<std::string> problems;
    const HostCall& failed = calls[index];
    // Past a fault it may pass over, the operation goes on to its success or to a failure of its own.
    if (!MayGoOn(m_clean, index, fault.way)) {
        const std::string expected = ExpectedAnswer(failed, fault.way);
        if (answer.empty()) {
            problems.push_back("the operation reports success");
        } else if (answer != expected) {
            problems.push_back("the user is told \"" + answer + "\", not \"" + expected + "\"");
        }
    }
    // What the plug-in undoes, unless the fault was in the very call that undoes it. A failed operation
    // leaves the PC where it was; a successful one ends with a reset.
    if (!m_host.Breakpoints().empty() && failed.sOperation != "RemoveBreakpoint") {
        problems.push_back(FormatText("a breakpoint is left at 0x%08llX",
                                      static_cast<unsigned long long>(*m_host.Breakpoints().begin())));
    }
    uint64_t pc = kPcBefore;
    (void)m_host.ReadRegister(kProgramCounterId, &pc);
    const bool restoresPc = failed.sOperation == "WriteRegister" &&
                            failed.sArguments == RegisterWriteArguments(kProgramCounterId, kPcBefore);
    if (m_operation.bSavesPc && !answer.empty() && pc != kPcBefore && !restoresPc) {
        problems.push_back(
            FormatText("the PC is 0x%08llX, not 0x%08X", static_cast<unsigned long long>(pc), kPcBefore));
    }
    const std::string timeout = m_host.Property("FlashTimeoutValue").value_or("");
    if (timeout != kUserTimeout &&
        failed.Text() != std::string("SetProperty(FlashTimeoutValue, ") + kUserTimeout + ")") {
        problems.push_back("FlashTimeoutValue is \"" + timeout + "\"");
    }
    if (m_iOpenProgress != 0 && failed.sOperation != "EndProgress") {
        problems.push_back(FormatText("%d progress indications are open", m_iOpenProgress));
    }
    return problems;
}

std::vector<std::string> HostCallSweep::CheckCleanRun() {
    const int openBefore = m_iOpenProgress;
    const std::string answer = RunOperation(std::nullopt);
    if (!answer.empty()) {
        return {"the operation fails: " + answer};
    }
    std::vector<std::string> problems;
    if (const std::string difference = Compare(m_operation.after, ChipReader(m_host.Device()));
        !difference.empty()) {
        problems.push_back(difference);
    }
    if (!m_operation.sReportText.empty() &&
        ReadText(ReportPath()).find(m_operation.sReportText) == std::string::npos) {
        problems.push_back("the profiling report lacks \"" + m_operation.sReportText + "\"");
    }
    if (!m_host.Breakpoints().empty()) {
        problems.push_back("a breakpoint is left");
    }
    if (m_iOpenProgress != openBefore) {
        problems.push_back("a progress indication is left open");
    }
    return problems;
}

}  // namespace sweep
