// Adapter between the host's IFlashDevice2 and the device object: converts host addresses, forwards each
// operation and turns every exception into the returned error text, so that nothing crosses the boundary.
#pragma once

#include <exception>
#include <string>

#include "tolvaric/IFlashDevice2.h"

// Returned when a host callback throws something outside the standard exception family.
constexpr const char* kForeignExceptionText = "Unexpected non-standard exception from the debugger host";

// Runs `operation`; returns null on success, else the failure's text stored in `lastError`.
template <typename Operation>
const char* GuardedCall(std::string& lastError, Operation&& operation) {
    // On success `lastError` keeps its old text. On failure the returned pointer refers to that
    // string, so it holds only until the string changes or is destroyed.
    try {
        operation();
        return nullptr;
    } catch (const std::exception& failure) {
        lastError = failure.what();
    } catch (...) {
        lastError = kForeignExceptionText;
    }
    return lastError.c_str();
}

// The converter narrows the host's 64-bit addresses, the device does the work, and the data unit
// is the element type in which it takes data to write. Guarded methods share one error string per
// object, so a caller must copy a returned text before a later call fails.
template <typename Converter, typename Device, typename DataUnit>
class ExceptionSafeFlashDevice : public virtual IFlashDevice2 {
  public:
    // Not guarded here: an exception from the device's constructor goes to the creator, and
    // CreateFlashDevice2 catches it in its own GuardedCall.
    ExceptionSafeFlashDevice(IFlashHost* host, const std::string& targetName, const std::string& cpuIsaName,
                             const std::string& reservedText)
        : m_device(host, targetName, cpuIsaName, reservedText) {}
    virtual ~ExceptionSafeFlashDevice() = default;

    const char* FlashAvailable(bool* available, const char** operations) override {
        return GuardedCall(lastError, [&] {
            // The outputs are set only once the device has answered, so a failure leaves both
            // untouched.
            const bool isAvailable = m_device.FlashAvailable();
            *available = isAvailable;
            *operations = "Erase | BlankCheck | Profile | ProfileAndCompare";
        });
    }

    const char* IsFlashAddress(uint64_t address, bool* result) override {
        // An address above 0xFFFFFFFF, such as 0x100000000, gives an error text rather than a
        // false result, because the conversion throws.
        return GuardedCall(lastError,
                           [&] { *result = m_device.IsFlashAddress(Converter::Convert(address)); });
    }

    const char* IsFlashRange(uint64_t address, uint32_t length, bool* result) override {
        return GuardedCall(lastError, [&] {
            const auto first = Converter::Convert(address);
            const bool inFlash = m_device.IsFlashAddress(first) &&
                                 m_device.IsFlashAddress(static_cast<decltype(first)>(first + length));
            *result = inFlash;
        });
    }

    // Returns a literal, so the last error text stays as it was.
    const char* SelectTargetDataType(const char*) override { return "Unsupported target data type"; }

    const char* WriteData(const unsigned char* data, uint64_t address, uint32_t count,
                          uint16_t page) override {
        return GuardedCall(lastError, [&] {
            m_device.WriteDataToFlash(reinterpret_cast<const DataUnit*>(data), Converter::Convert(address),
                                      count, page);
        });
    }

    const char* PerformOperation(const char* operation) override {
        return GuardedCall(lastError, [&] { m_device.PerformOperation(std::string(operation)); });
    }

    const char* NotifyEvent(uint32_t event) override {
        return GuardedCall(lastError, [&] { m_device.NotifyEvent(event); });
    }

    const char* AcceptsAddress(uint64_t address, bool* result) override {
        // Needs no guard of its own, since IsFlashAddress already turns exceptions into text.
        return IsFlashAddress(address, result);
    }

    // The object must have been created with new. Error texts it returned from its own string
    // become invalid with it.
    void Release() override { delete this; }

  private:
    Device m_device;
    std::string lastError;
};
