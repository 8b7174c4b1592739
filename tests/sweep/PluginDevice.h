// A device of the built plug-in (loaded once per process, as a debugger host loads it) on a given host, and
// the operations as a host drives them: the availability query, a program load of blocks with NotifyEvent
// at its end, a named operation. Each gives the plug-in's answer as a text, "" for success.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tolvaric/IFlashDevice2.h"
#include "tolvaric/IFlashHost.h"

namespace sweep {

// The CPU identifier a debugger passes for an R4 core.
constexpr const char* kR4Cpu = "XR4ISA";
// The event that ends a program load.
constexpr uint32_t kLoadFinishedEvent = 1;

struct ImageBlock {
    uint32_t uiAddress = 0;
    std::vector<uint8_t> vBytes;
};

class PluginDevice {
  public:
    // Creates the device on `host` through the plug-in's factory. When that fails, every operation answers
    // what went wrong.
    explicit PluginDevice(IFlashHost& host, const std::string& cpu = kR4Cpu);
    ~PluginDevice();
    PluginDevice(const PluginDevice&) = delete;
    PluginDevice& operator=(const PluginDevice&) = delete;

    // FlashAvailable; "" only when it succeeded and found the device.
    std::string Connect();
    // WriteData for each block in turn, then NotifyEvent: a failed write still ends the load, and its text
    // is the answer.
    std::string Load(const std::vector<ImageBlock>& blocks);
    std::string Perform(const std::string& operation);

  private:
    std::string NoDevice() const;

    IFlashDevice2* m_pDevice = nullptr;
    std::string m_sFactory;
};

// An operation as a host drives it; the plug-in's answer, "" for success.
using Operation = std::function<std::string(PluginDevice&)>;

// The operation of that name, through PerformOperation.
Operation Named(const std::string& name);
// The availability query.
Operation Availability();
// A program load of `blocks`.
Operation LoadOf(std::vector<ImageBlock> blocks);

}  // namespace sweep
