// Callback interface of the debugger host. The plug-in reaches the target, the user and the host's settings
// only through this table. The slot order is the ABI: never reorder, insert or overload operations, and never
// add a virtual destructor (it would take a slot).
#pragma once

#include <cstdint>

class IFlashHost {
  public:
    // Every operation returns null on success, else an error text; the plug-in copies a returned text at
    // once. Exceptions: GetProperty returns null for a property the host does not have, GetInstallDirectory
    // returns the directory text itself.
    virtual const char* GetProperty(const char* name) = 0;                                              // 0
    virtual const char* SetProperty(const char* name, const char* value) = 0;                           // 1
    virtual const char* LoadProgram(const char* file, const char* library, const char* directory) = 0;  // 2
    virtual const char* GetSymbolValue(const char* name, uint64_t* value) = 0;                          // 3
    virtual const char* Reserved4() = 0;                                                                // 4
    virtual const char* Run() = 0;                                                                      // 5
    virtual const char* Reserved6() = 0;                                                                // 6
    virtual const char* Reset(uint32_t mode) = 0;                                                       // 7
    virtual const char* SetBreakpoint(uint64_t address) = 0;                                            // 8
    virtual const char* RemoveBreakpoint(uint64_t address) = 0;                                         // 9
    // Units travel as numbers in host byte order; the host stores them in the target's byte order.
    virtual const char* ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                   uint64_t width) = 0;  // 10
    virtual const char* WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                    uint64_t width) = 0;                         // 11
    virtual const char* GetRegisterId(const char* name, uint64_t* id) = 0;       // 12
    virtual const char* ReadRegister(uint64_t id, uint64_t* value) = 0;          // 13
    virtual const char* WriteRegister(uint64_t id, uint64_t value) = 0;          // 14
    virtual const char* Reserved15() = 0;                                        // 15
    virtual const char* BeginProgress(const char* title) = 0;                    // 16
    virtual const char* UpdateProgress(uint32_t percent, const char* text) = 0;  // 17
    virtual const char* EndProgress() = 0;                                       // 18
    virtual const char* ReportError(const char* text) = 0;                       // 19
    virtual const char* DisplayMessage(const char* text) = 0;                    // 20
    virtual const char* GetInstallDirectory() = 0;                               // 21
    // In parentheses: <windows.h> defines Yield as a macro, which a host may include first.
    virtual const char*(Yield)(uint32_t value) = 0;  // 22

  protected:
    ~IFlashHost() = default;
};
