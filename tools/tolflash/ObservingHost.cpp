#include "ObservingHost.h"

#include "Interruption.h"

namespace tolflash {

// A file that never ran gives 0, and the lookup adds no entry.
uint64_t HostStatistics::RunsOf(const std::string& file) const {
    const auto it = algorithmRuns.find(file);
    return it != algorithmRuns.end() ? it->second : 0;
}

const char* ObservingHost::GetProperty(const char* name) {
    ++m_statistics.ullCalls;
    return m_inner.GetProperty(name);
}

const char* ObservingHost::SetProperty(const char* name, const char* value) {
    ++m_statistics.ullCalls;
    return m_inner.SetProperty(name, value);
}

const char* ObservingHost::LoadProgram(const char* file, const char* library, const char* directory) {
    ++m_statistics.ullCalls;
    const char* error = m_inner.LoadProgram(file, library, directory);
    m_sLoadedProgram = error == nullptr ? file : "";
    return error;
}

const char* ObservingHost::GetSymbolValue(const char* name, uint64_t* value) {
    ++m_statistics.ullCalls;
    return m_inner.GetSymbolValue(name, value);
}

const char* ObservingHost::Reserved4() {
    ++m_statistics.ullCalls;
    return m_inner.Reserved4();
}

const char* ObservingHost::Run() {
    ++m_statistics.ullCalls;
    if (InterruptionRequested()) {
        return kInterruptedText;
    }
    const char* error = m_inner.Run();
    if (error == nullptr && !m_sLoadedProgram.empty()) {
        ++m_statistics.algorithmRuns[m_sLoadedProgram];
    }
    return error;
}

const char* ObservingHost::Reserved6() {
    ++m_statistics.ullCalls;
    return m_inner.Reserved6();
}

const char* ObservingHost::Reset(uint32_t mode) {
    ++m_statistics.ullCalls;
    return m_inner.Reset(mode);
}

const char* ObservingHost::SetBreakpoint(uint64_t address) {
    ++m_statistics.ullCalls;
    return m_inner.SetBreakpoint(address);
}

const char* ObservingHost::RemoveBreakpoint(uint64_t address) {
    ++m_statistics.ullCalls;
    return m_inner.RemoveBreakpoint(address);
}

const char* ObservingHost::ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                      uint64_t width) {
    ++m_statistics.ullCalls;
    const char* error = m_inner.ReadMemory(buffer, count, address, page, width);
    if (error == nullptr) {
        m_statistics.ullBytesRead += count * width;
    }
    return error;
}

const char* ObservingHost::WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                       uint64_t width) {
    ++m_statistics.ullCalls;
    const char* error = m_inner.WriteMemory(buffer, count, address, page, width);
    if (error == nullptr) {
        m_statistics.ullBytesWritten += count * width;
    }
    return error;
}

const char* ObservingHost::GetRegisterId(const char* name, uint64_t* id) {
    ++m_statistics.ullCalls;
    return m_inner.GetRegisterId(name, id);
}

const char* ObservingHost::ReadRegister(uint64_t id, uint64_t* value) {
    ++m_statistics.ullCalls;
    return m_inner.ReadRegister(id, value);
}

const char* ObservingHost::WriteRegister(uint64_t id, uint64_t value) {
    ++m_statistics.ullCalls;
    return m_inner.WriteRegister(id, value);
}

const char* ObservingHost::Reserved15() {
    ++m_statistics.ullCalls;
    return m_inner.Reserved15();
}

const char* ObservingHost::BeginProgress(const char* title) {
    ++m_statistics.ullCalls;
    m_observer.OnBeginProgress(title);
    return m_inner.BeginProgress(title);
}

const char* ObservingHost::UpdateProgress(uint32_t percent, const char* text) {
    ++m_statistics.ullCalls;
    m_observer.OnUpdateProgress(percent, text);
    return m_inner.UpdateProgress(percent, text);
}

const char* ObservingHost::EndProgress() {
    ++m_statistics.ullCalls;
    m_observer.OnEndProgress();
    return m_inner.EndProgress();
}

const char* ObservingHost::ReportError(const char* text) {
    ++m_statistics.ullCalls;
    m_observer.OnReportedError(text);
    return m_inner.ReportError(text);
}

const char* ObservingHost::DisplayMessage(const char* text) {
    ++m_statistics.ullCalls;
    m_observer.OnMessage(text);
    return m_inner.DisplayMessage(text);
}

const char* ObservingHost::GetInstallDirectory() {
    ++m_statistics.ullCalls;
    return m_inner.GetInstallDirectory();
}

const char* ObservingHost::Yield(uint32_t value) {
    ++m_statistics.ullCalls;
    if (InterruptionRequested()) {
        return kInterruptedText;
    }
    return m_inner.Yield(value);
}

}  // namespace tolflash
