#include "Measurement.h"

#include "tolvaric/AlgorithmFiles.h"

namespace tolflash {

using flashkit::HostStatistics;
using flashkit::ObservingHost;

Measurement::Measurement(const ObservingHost& host)
    : m_host(host), m_ullCallsBefore(host.Statistics().ullCalls) {}

RunFigures Measurement::Figures() const {
    RunFigures figures;
    figures.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    figures.ullHostCalls = m_host.Statistics().ullCalls - m_ullCallsBefore;
    const HostStatistics& statistics = m_host.Statistics();
    figures.ullErasedSectors = statistics.RunsOf(tolvaric::kEraseAlgorithm);
    figures.ullCheckedRanges = statistics.RunsOf(tolvaric::kBlankCheckAlgorithm);
    figures.ullProfileRuns = statistics.RunsOf(tolvaric::kProfileAlgorithm);
    return figures;
}

}  // namespace tolflash
