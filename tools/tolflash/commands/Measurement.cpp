/*
 * Takes a starting count of host calls and a starting time, and works out the differences when the
 * figures are asked for.
 */
#include "Measurement.h"

#include "flashkit/AlgorithmKind.h"

namespace tolflash {

using flashkit::AlgorithmKind;
using flashkit::HostStatistics;
using flashkit::ObservingHost;

Measurement::Measurement(const ObservingHost& host)
    : m_host(host), m_ullCallsBefore(host.Statistics().ullCalls) {}

RunFigures Measurement::Figures() const {
    RunFigures figures;
    figures.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    figures.ullHostCalls = m_host.Statistics().ullCalls - m_ullCallsBefore;
    const HostStatistics& statistics = m_host.Statistics();
    // No starting value is subtracted from these counts.
    figures.ullErasedSectors = statistics.RunsOf(AlgorithmKind::kErase);
    figures.ullCheckedRanges = statistics.RunsOf(AlgorithmKind::kBlankCheck);
    figures.ullProfileRuns = statistics.RunsOf(AlgorithmKind::kProfile);
    return figures;
}

}  // namespace tolflash
