#include "EndlessStream.h"

#include <algorithm>
#include <thread>

namespace test_support {

EndlessStream::EndlessStream(std::string opening, std::string repeated, size_t maxReads)
    : m_sOpening(std::move(opening)), m_sRepeated(std::move(repeated)), m_uiReadsLeft(maxReads) {}

remote::ReadResult EndlessStream::Read(std::chrono::milliseconds timeout) {
    if (m_uiReadsLeft == 0) {
        return {remote::ReadStatus::kClosed, {}};
    }
    --m_uiReadsLeft;
    std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(1)));
    remote::ReadResult result{remote::ReadStatus::kData, m_sOpening.empty() ? m_sRepeated : m_sOpening};
    m_sOpening.clear();
    m_uiSent += result.sBytes.size();
    return result;
}

}  // namespace test_support
