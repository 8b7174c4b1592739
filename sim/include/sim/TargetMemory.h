// Byte access to the simulated target's memory, in the target's byte order. Raises std::runtime_error for an
// address where nothing is mapped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

class TargetMemory {
  public:
    virtual void Read(uint32_t address, void* buffer, size_t size) const = 0;
    virtual void Write(uint32_t address, const void* buffer, size_t size) = 0;

  protected:
    ~TargetMemory() = default;
};

}  // namespace sim
