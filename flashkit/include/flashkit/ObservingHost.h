// An IFlashHost that forwards every call to the real host and lets the tool see what the plug-in does: its
// messages, reported errors and progress go to an observer; calls, bytes and algorithm runs (by kind) are
// counted. Once the user has interrupted the run, it refuses the plug-in's next Run and Yield, so that the
// operation ends between two host calls (see Interruption.h); every other call, the clean-up of the operation
// included, goes through.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "flashkit/AlgorithmKind.h"
#include "hostkit/ForwardingHost.h"

namespace flashkit {

class HostObserver {
  public:
    virtual void OnMessage(const std::string& text) = 0;
    virtual void OnReportedError(const std::string& text) = 0;
    virtual void OnBeginProgress(const std::string& title) = 0;
    virtual void OnUpdateProgress(uint32_t percent, const std::string& text) = 0;
    virtual void OnEndProgress() = 0;

  protected:
    ~HostObserver() = default;
};

struct HostStatistics {
    uint64_t ullCalls = 0;
    uint64_t ullBytesWritten = 0;
    uint64_t ullBytesRead = 0;
    std::map<AlgorithmKind, uint64_t> algorithmRuns;  // successful runs by kind

    uint64_t RunsOf(AlgorithmKind kind) const;
};

class ObservingHost : public hostkit::ForwardingHost {
  public:
    ObservingHost(IFlashHost& inner, HostObserver& observer) : ForwardingHost(inner), m_observer(observer) {}

    const HostStatistics& Statistics() const { return m_statistics; }
    // The kind of the algorithm program loaded last; none when there was none, when its load failed or when
    // the plug-in named a file of no known kind.
    std::optional<AlgorithmKind> LoadedKind() const { return m_loadedKind; }

    const char* LoadProgram(const char* file, const char* library, const char* directory) override;
    const char* Run() override;
    const char* ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t page,
                           uint64_t width) override;
    const char* WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t page,
                            uint64_t width) override;
    const char* BeginProgress(const char* title) override;
    const char* UpdateProgress(uint32_t percent, const char* text) override;
    const char* EndProgress() override;
    const char* ReportError(const char* text) override;
    const char* DisplayMessage(const char* text) override;
    const char* Yield(uint32_t value) override;

  private:
    void OnCall(const char*) override { ++m_statistics.ullCalls; }

    HostObserver& m_observer;
    HostStatistics m_statistics;
    std::optional<AlgorithmKind> m_loadedKind;
};

}  // namespace flashkit
