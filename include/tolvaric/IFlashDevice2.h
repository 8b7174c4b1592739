// The interface a debugger host receives from the plug-in's factory. The slot order is the ABI: never
// reorder, insert or overload operations, and never add a virtual destructor (Release destroys the object).
#pragma once

#include <cstdint>

#include "tolvaric/IFlashHost.h"

#if defined(_WIN32)
#if defined(TOLVARIC_FLASH_BUILDING)
#define TOLVARIC_FLASH_API __declspec(dllexport)
#else
#define TOLVARIC_FLASH_API __declspec(dllimport)
#endif
#else
#define TOLVARIC_FLASH_API __attribute__((visibility("default")))
#endif

class IFlashDevice2 {
  public:
    // Every operation returns null on success, else an error text that stays valid until the next failing
    // operation on the same object or its release. Out-parameters are written only on success.
    virtual const char* FlashAvailable(bool* available, const char** operations) = 0;       // 0
    virtual const char* IsFlashAddress(uint64_t address, bool* result) = 0;                 // 1
    virtual const char* IsFlashRange(uint64_t address, uint32_t length, bool* result) = 0;  // 2
    virtual const char* SelectTargetDataType(const char* dataType) = 0;                     // 3
    virtual const char* WriteData(const unsigned char* data, uint64_t address, uint32_t count,
                                  uint16_t page) = 0;                        // 4
    virtual const char* PerformOperation(const char* operation) = 0;         // 5
    virtual const char* NotifyEvent(uint32_t event) = 0;                     // 6
    virtual const char* AcceptsAddress(uint64_t address, bool* result) = 0;  // 7
    virtual void Release() = 0;                                              // 8

  protected:
    ~IFlashDevice2() = default;
};

// Creates one device for the target. On success stores the device through `device` and returns null; on
// failure leaves `device` untouched and returns an error text.
extern "C" TOLVARIC_FLASH_API const char* CreateFlashDevice2(const char* targetName, const char* cpuIsaName,
                                                             const char* reservedText, IFlashHost* host,
                                                             IFlashDevice2** device);
