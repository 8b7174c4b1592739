// Time and host calls of an operation, from the moment it is made on (the availability query and the image
// checks before it are not counted), and what the target's side did in that time.
#pragma once

#include <chrono>
#include <cstdint>

#include "flashkit/ObservingHost.h"

namespace tolflash {

using flashkit::ObservingHost;

// A finished operation's figures, the same for the summary and for the JSON result.
struct RunFigures {
    double dSeconds = 0;
    uint64_t ullHostCalls = 0;
    // Successful algorithm runs of the whole session: sectors erased, ranges blank-checked, sectors profiled.
    uint64_t ullErasedSectors = 0;
    uint64_t ullCheckedRanges = 0;
    uint64_t ullProfileRuns = 0;
};

class Measurement {
  public:
    explicit Measurement(const ObservingHost& host);

    // Taken once, so that every figure of a result stands for the same moment.
    RunFigures Figures() const;

  private:
    const ObservingHost& m_host;
    uint64_t m_ullCallsBefore;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace tolflash
