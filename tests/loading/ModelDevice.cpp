#include "ModelDevice.h"

#include "common/TextFormat.h"
#include "tolvaric/FlashFailureTexts.h"

namespace loading {

const char* ModelDevice::FlashAvailable(bool* available, const char** operations) {
    m_journal.push_back("FlashAvailable");
    *available = true;
    *operations = "";
    return nullptr;
}

const char* ModelDevice::IsFlashAddress(uint64_t, bool* result) {
    *result = true;
    return nullptr;
}

const char* ModelDevice::IsFlashRange(uint64_t, uint32_t, bool* result) {
    *result = true;
    return nullptr;
}

const char* ModelDevice::SelectTargetDataType(const char*) {
    return nullptr;
}

const char* ModelDevice::WriteData(const unsigned char* data, uint64_t address, uint32_t count, uint16_t) {
    const bool compares = m_host.Property("FlashProgramVerifyOnly") == std::string("1");
    m_journal.push_back(
        FormatText("WriteData 0x%08llX 0x%X ", static_cast<unsigned long long>(address), count) +
        (compares ? "compare (" + m_host.Property("FlashVerifySetting").value_or("") + ")" : "program"));
    const auto failure = m_writeFailures.find(m_writes++);
    if (failure != m_writeFailures.end()) {
        m_sAnswer = failure->second;
        return m_sAnswer.c_str();
    }
    const std::vector<uint8_t> bytes(data, data + count);
    if (!compares) {
        m_host.WriteBytes(address, bytes);
    } else if (m_host.ReadBytes(address, count) != bytes) {
        m_sAnswer = FormatText("%s @ block 0x%08llX", tolvaric::kVerificationFailedText,
                               static_cast<unsigned long long>(address));
        return m_sAnswer.c_str();
    }
    return nullptr;
}

const char* ModelDevice::PerformOperation(const char* operation) {
    m_journal.push_back(std::string("PerformOperation ") + operation);
    return nullptr;
}

const char* ModelDevice::NotifyEvent(uint32_t event) {
    m_journal.push_back("NotifyEvent " + std::to_string(event));
    return m_sNotifyFailure.empty() ? nullptr : m_sNotifyFailure.c_str();
}

const char* ModelDevice::AcceptsAddress(uint64_t address, bool* result) {
    return IsFlashAddress(address, result);
}

}  // namespace loading
