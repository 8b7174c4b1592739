// The flash plug-in as a debugger host holds it: the loaded library and one device made by its factory,
// released before the library is unloaded.
#pragma once

#include <memory>
#include <string>

#include "flashkit/DynamicLibrary.h"
#include "tolvaric/IFlashDevice2.h"

namespace flashkit {

class FlashPlugin {
  public:
    // Loads the library and creates the device for the target; throws an input error when the library
    // cannot be loaded and a target error with the factory's text when the factory fails.
    FlashPlugin(const std::string& path, const std::string& targetName, const std::string& cpuIsaName,
                IFlashHost& host);
    ~FlashPlugin();
    FlashPlugin(const FlashPlugin&) = delete;
    FlashPlugin& operator=(const FlashPlugin&) = delete;

    IFlashDevice2& Device() { return *m_pDevice; }

  private:
    DynamicLibrary m_library;
    IFlashDevice2* m_pDevice = nullptr;
};

}  // namespace flashkit
