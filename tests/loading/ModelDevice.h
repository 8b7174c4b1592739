// A flash device for the tests of what drives the plug-in: WriteData programs the bytes into the scripted
// host's memory, or, while the host's FlashProgramVerifyOnly is on, compares them with it and fails with the
// plug-in's verification text when one differs. Every call is journaled as one line, and any WriteData or
// the NotifyEvent can be made to fail with a text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ScriptedHost.h"
#include "tolvaric/IFlashDevice2.h"

namespace loading {

class ModelDevice : public IFlashDevice2 {
  public:
    explicit ModelDevice(test_support::ScriptedHost& host) : m_host(host) {}

    // The `index`-th WriteData (from 0) answers `text` and does nothing else.
    void FailWrite(size_t index, const std::string& text) { m_writeFailures[index] = text; }
    void FailNotify(const std::string& text) { m_sNotifyFailure = text; }
    // "WriteData 0x00000100 0x10 program", "WriteData ... compare (Fast Verify)", "NotifyEvent 1".
    const std::vector<std::string>& Journal() const { return m_journal; }

    const char* FlashAvailable(bool* available, const char** operations) override;
    const char* IsFlashAddress(uint64_t address, bool* result) override;
    const char* IsFlashRange(uint64_t address, uint32_t length, bool* result) override;
    const char* SelectTargetDataType(const char* dataType) override;
    const char* WriteData(const unsigned char* data, uint64_t address, uint32_t count,
                          uint16_t page) override;
    const char* PerformOperation(const char* operation) override;
    const char* NotifyEvent(uint32_t event) override;
    const char* AcceptsAddress(uint64_t address, bool* result) override;
    void Release() override {}

  private:
    test_support::ScriptedHost& m_host;
    std::vector<std::string> m_journal;
    std::map<size_t, std::string> m_writeFailures;
    size_t m_writes = 0;
    std::string m_sNotifyFailure;
    std::string m_sAnswer;  // keeps the returned text alive
};

}  // namespace loading
