/*
 * Lifts the injected faults: stuck bits and failing sectors.
 */
#include "sim/FaultInjector.h"

namespace sim {

void FaultInjector::Clear() {
    m_cells.ClearStuckBits();
    m_failingSectors.clear();
}

}  // namespace sim
