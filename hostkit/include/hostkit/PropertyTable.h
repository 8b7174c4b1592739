// What every host of ours keeps the same way: the table of flash options (host properties) with the answers
// IFlashHost gives for them, and the counts of host calls and bytes moved.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace hostkit {

class PropertyTable {
  public:
    void Set(const std::string& name, const std::string& value) { m_values[name] = value; }
    void Remove(const std::string& name) { m_values.erase(name); }
    std::optional<std::string> Find(const std::string& name) const;
    // GetProperty's answer: the value's text, valid until the property changes; null when there is none.
    const char* Lookup(const char* name) const;

  private:
    std::map<std::string, std::string> m_values;
};

struct CallCounters {
    std::map<std::string, uint64_t> calls;  // host calls by operation name
    uint64_t ullBytesWritten = 0;           // memory bytes written by WriteMemory
    uint64_t ullBytesRead = 0;              // memory bytes read by ReadMemory

    void Count(const std::string& operation) { ++calls[operation]; }
    uint64_t Calls(const std::string& operation) const;
    uint64_t TotalCalls() const;
};

}  // namespace hostkit
