#include "remote/Deadline.h"

#include <algorithm>

namespace remote {

Deadline::Deadline(std::chrono::milliseconds timeout) : m_end(std::chrono::steady_clock::now() + timeout) {}

std::optional<std::chrono::milliseconds> Deadline::NextRead() {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
    if (m_bRead && left.count() <= 0) {
        return std::nullopt;
    }
    m_bRead = true;
    return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace remote
