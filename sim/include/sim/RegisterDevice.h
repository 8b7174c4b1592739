// A device whose 32-bit registers the CPU reaches through memory-mapped I/O. Offsets are from the device's
// base address; values are numbers (the CPU model takes care of the target's byte order).
#pragma once

#include <cstdint>

namespace sim {

class RegisterDevice {
  public:
    virtual uint32_t ReadRegister(uint32_t offset) = 0;
    virtual void WriteRegister(uint32_t offset, uint32_t value) = 0;

  protected:
    ~RegisterDevice() = default;
};

}  // namespace sim
