/*
 * Splits HOST:PORT at the last colon, so the colons of an IPv6 host stay in the host: "[::1]:3333"
 * gives "::1" and 3333.
 */
#include "ListenAddress.h"

namespace tolsim {
namespace {

constexpr unsigned long kLargestPort = 65535;

std::optional<uint16_t> ParsePort(const std::string& text) {
    // Five digits at most keep stoul within range (99999 at worst), and digits only keep out the
    // signs and spaces it would accept.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long port = std::stoul(text);
    if (port > kLargestPort) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(port);
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::optional<uint16_t> port = ParsePort(text.substr(colon + 1));
    if (host.empty() || !port) {
        return std::nullopt;
    }
    return ListenAddress{host, *port};
}

}  // namespace tolsim
