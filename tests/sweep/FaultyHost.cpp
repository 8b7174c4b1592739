/*
 * Puts a layer over an inner host that can make chosen calls fail. The host methods go through
 * Call, which logs the call, asks FaultFor about its index and then either forwards it or raises
 * the fault. A faulted call never reaches the inner host, so it has no effect there. Indexes are
 * positions in the call log, so FailCall and CutPowerAt count from the start of the log, not from
 * the moment they are called.
 */
#include "FaultyHost.h"

#include <stdexcept>

#include "common/TextFormat.h"

namespace sweep {
namespace {

std::string Hex(uint64_t value) {
    return FormatText("0x%08llX", static_cast<unsigned long long>(value));
}

// Count comes before width: 16 units of 4 bytes at 0x08001000 on page 0 read "0x08001000, 16 x 4,
// page 0". The data itself is not logged.
std::string Access(uint64_t count, uint64_t address, uint16_t page, uint64_t width) {
    return FormatText("%s, %llu x %llu, page %u", Hex(address).c_str(),
                      static_cast<unsigned long long>(count), static_cast<unsigned long long>(width), page);
}

}  // namespace

const char* FaultWayName(FaultWay way) {
    switch (way) {
        case FaultWay::kErrorText:
            return "error text";
        case FaultWay::kStdException:
            return "std::exception";
        case FaultWay::kForeignException:
            return "foreign exception";
    }
    return "";
}

// The same text that WriteRegister logs, so a particular write can be found in the log by
// comparison: id 527 and value 0x08000000 give "527, 0x08000000".
std::string RegisterWriteArguments(uint64_t id, uint64_t value) {
    return std::to_string(id) + ", " + Hex(value);
}

void FaultyHost::FailCall(size_t index, FaultWay way) {
    // Clears an earlier plan first, so a single fault and a power cut are never pending together.
    Heal();
    m_failAt = index;
    m_way = way;
}

void FaultyHost::CutPowerAt(size_t index) {
    Heal();
    m_cutFrom = index;
}

// Ends the faults but keeps the log, so later indexes carry on from the calls already made.
void FaultyHost::Heal() {
    m_failAt.reset();
    m_cutFrom.reset();
}

std::optional<FaultWay> FaultyHost::FaultFor(size_t index, Refusal refusal) const {
    std::optional<FaultWay> way;
    // A cut is lasting: after CutPowerAt(5), calls 5, 6, 7 and on are refused until Heal.
    if (m_cutFrom && index >= *m_cutFrom) {
        way = FaultWay::kErrorText;
    } else if (m_failAt == index) {
        way = m_way;
    }
    // A call that cannot report an error is forwarded instead, even during a power cut. The two
    // exception ways still apply to it.
    if (way == FaultWay::kErrorText && refusal == Refusal::kNone) {
        way.reset();
    }
    return way;
}

template <typename Forward>
const char* FaultyHost::Call(const char* operation, std::string arguments, Forward&& forward,
                             Refusal refusal) {
    // The log size before the entry is added is the index of this call. Logging comes before
    // forwarding, so a call whose inner host throws is recorded too, with bFailed still false.
    const size_t index = m_calls.size();
    m_calls.push_back(HostCall{operation, std::move(arguments), false});
    const std::optional<FaultWay> way = FaultFor(index, refusal);
    if (!way) {
        return forward();
    }
    m_calls.back().bFailed = true;
    // Held in a member because the caller receives a pointer into it; the next fault overwrites
    // the text.
    m_sFault = FormatText("injected fault %s at call %zu, %s", FaultWayName(*way), index,
                          m_calls.back().Text().c_str());
    switch (*way) {
        case FaultWay::kStdException:
            throw std::runtime_error(m_sFault);
        case FaultWay::kForeignException:
            // Carries the index, so whoever catches it can tell which call failed.
            throw ForeignFailure{index};
        case FaultWay::kErrorText:
            break;
    }
    // For GetProperty a text would pass for the property's value, so the refusal is null.
    return refusal == Refusal::kNull ? nullptr : m_sFault.c_str();
}

const char* FaultyHost::GetProperty(const char* name) {
    return Call(
        "GetProperty", name, [&] { return Inner().GetProperty(name); }, Refusal::kNull);
}

const char* FaultyHost::SetProperty(const char* name, const char* value) {
    return Call("SetProperty", std::string(name) + ", " + value,
                [&] { return Inner().SetProperty(name, value); });
}

// Only `file` is logged, though all three arguments are forwarded.
const char* FaultyHost::LoadProgram(const char* file, const char* library, const char* directory) {
    return Call("LoadProgram", file, [&] { return Inner().LoadProgram(file, library, directory); });
}

const char* FaultyHost::GetSymbolValue(const char* name, uint64_t* value) {
    return Call("GetSymbolValue", name, [&] { return Inner().GetSymbolValue(name, value); });
}

const char* FaultyHost::Reserved4() {
    return Call("Reserved4", "", [&] { return Inner().Reserved4(); });
}

const char* FaultyHost::Run() {
    return Call("Run", "", [&] { return Inner().Run(); });
}

const char* FaultyHost::Reserved6() {
    return Call("Reserved6", "", [&] { return Inner().Reserved6(); });
}

const char* FaultyHost::Reset(uint32_t mode) {
    return Call("Reset", std::to_string(mode), [&] { return Inner().Reset(mode); });
}

const char* FaultyHost::SetBreakpoint(uint64_t address) {
    return Call("SetBreakpoint", Hex(address), [&] { return Inner().SetBreakpoint(address); });
}

// When this call is faulted, the breakpoint stays set in the inner host.
const char* FaultyHost::RemoveBreakpoint(uint64_t address) {
    return Call("RemoveBreakpoint", Hex(address), [&] { return Inner().RemoveBreakpoint(address); });
}

const char* FaultyHost::ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                   uint64_t width) {
    return Call("ReadMemory", Access(count, address, page, width),
                [&] { return Inner().ReadMemory(buffer, count, address, page, width); });
}

// A faulted write is lost as a whole: no unit of it reaches the inner memory.
const char* FaultyHost::WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                    uint64_t width) {
    return Call("WriteMemory", Access(count, address, page, width),
                [&] { return Inner().WriteMemory(buffer, count, address, page, width); });
}

const char* FaultyHost::GetRegisterId(const char* name, uint64_t* id) {
    return Call("GetRegisterId", name, [&] { return Inner().GetRegisterId(name, id); });
}

const char* FaultyHost::ReadRegister(uint64_t id, uint64_t* value) {
    return Call("ReadRegister", std::to_string(id), [&] { return Inner().ReadRegister(id, value); });
}

const char* FaultyHost::WriteRegister(uint64_t id, uint64_t value) {
    return Call("WriteRegister", RegisterWriteArguments(id, value),
                [&] { return Inner().WriteRegister(id, value); });
}

const char* FaultyHost::Reserved15() {
    return Call("Reserved15", "", [&] { return Inner().Reserved15(); });
}

const char* FaultyHost::BeginProgress(const char* title) {
    return Call("BeginProgress", title, [&] { return Inner().BeginProgress(title); });
}

const char* FaultyHost::UpdateProgress(uint32_t percent, const char* text) {
    return Call("UpdateProgress", std::to_string(percent) + ", " + text,
                [&] { return Inner().UpdateProgress(percent, text); });
}

const char* FaultyHost::EndProgress() {
    return Call("EndProgress", "", [&] { return Inner().EndProgress(); });
}

const char* FaultyHost::ReportError(const char* text) {
    return Call("ReportError", text, [&] { return Inner().ReportError(text); });
}

const char* FaultyHost::DisplayMessage(const char* text) {
    return Call("DisplayMessage", text, [&] { return Inner().DisplayMessage(text); });
}

const char* FaultyHost::GetInstallDirectory() {
    // With Refusal::kNone an error text is never returned in place of the directory; only the
    // exception ways can make this call fail.
    return Call(
        "GetInstallDirectory", "", [&] { return Inner().GetInstallDirectory(); }, Refusal::kNone);
}

const char* FaultyHost::Yield(uint32_t value) {
    return Call("Yield", std::to_string(value), [&] { return Inner().Yield(value); });
}

}  // namespace sweep
