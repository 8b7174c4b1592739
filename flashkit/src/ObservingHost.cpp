#include "flashkit/ObservingHost.h"

#include "toolkit/Interruption.h"

namespace flashkit {

using toolkit::InterruptionRequested;
using toolkit::kInterruptedText;

uint64_t HostStatistics::RunsOf(AlgorithmKind kind) const {
    const auto it = algorithmRuns.find(kind);
    return it != algorithmRuns.end() ? it->second : 0;
}

const char* ObservingHost::LoadProgram(const char* file, const char* library, const char* directory) {
    const char* error = ForwardingHost::LoadProgram(file, library, directory);
    m_loadedKind = error == nullptr ? AlgorithmKindOf(file) : std::nullopt;
    return error;
}

const char* ObservingHost::Run() {
    if (InterruptionRequested()) {
        OnCall("Run");
        return kInterruptedText;
    }
    const char* error = ForwardingHost::Run();
    if (error == nullptr && m_loadedKind) {
        ++m_statistics.algorithmRuns[*m_loadedKind];
    }
    return error;
}

const char* ObservingHost::ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                      uint64_t width) {
    const char* error = ForwardingHost::ReadMemory(buffer, count, address, page, width);
    if (error == nullptr) {
        m_statistics.ullBytesRead += count * width;
    }
    return error;
}

const char* ObservingHost::WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                       uint64_t width) {
    const char* error = ForwardingHost::WriteMemory(buffer, count, address, page, width);
    if (error == nullptr) {
        m_statistics.ullBytesWritten += count * width;
    }
    return error;
}

const char* ObservingHost::BeginProgress(const char* title) {
    m_observer.OnBeginProgress(title);
    return ForwardingHost::BeginProgress(title);
}

const char* ObservingHost::UpdateProgress(uint32_t percent, const char* text) {
    m_observer.OnUpdateProgress(percent, text);
    return ForwardingHost::UpdateProgress(percent, text);
}

const char* ObservingHost::EndProgress() {
    m_observer.OnEndProgress();
    return ForwardingHost::EndProgress();
}

const char* ObservingHost::ReportError(const char* text) {
    m_observer.OnReportedError(text);
    return ForwardingHost::ReportError(text);
}

const char* ObservingHost::DisplayMessage(const char* text) {
    m_observer.OnMessage(text);
    return ForwardingHost::DisplayMessage(text);
}

const char* ObservingHost::Yield(uint32_t value) {
    if (InterruptionRequested()) {
        OnCall("Yield");
        return kInterruptedText;
    }
    return ForwardingHost::Yield(value);
}

}  // namespace flashkit
