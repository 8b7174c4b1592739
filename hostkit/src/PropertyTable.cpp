/*
 * Looks up property values and call counts by name without ever adding an entry for a name that is
 * missing.
 */
#include "hostkit/PropertyTable.h"

namespace hostkit {

std::optional<std::string> PropertyTable::Find(const std::string& name) const {
    const auto found = m_values.find(name);
    return found != m_values.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

// The pointer refers to the stored string, so it holds only until that entry is changed or
// removed; Find returns a copy instead.
const char* PropertyTable::Lookup(const char* name) const {
    const auto found = m_values.find(name);
    return found != m_values.end() ? found->second.c_str() : nullptr;
}

// An operation with no entry counts as 0.
uint64_t CallCounters::Calls(const std::string& operation) const {
    const auto found = calls.find(operation);
    return found != calls.end() ? found->second : 0;
}

uint64_t CallCounters::TotalCalls() const {
    uint64_t total = 0;
    for (const auto& entry : calls) {
        total += entry.second;
    }
    return total;
}

}  // namespace hostkit
