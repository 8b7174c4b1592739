// Where the server listens, as --gdb gives it: HOST:PORT, with an IPv6 host in brackets ([::1]:3333).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolsim {

constexpr const char* kDefaultListenAddress = "127.0.0.1:3333";

struct ListenAddress {
    std::string sHost;    // a name or a numeric address, without brackets
    uint16_t usPort = 0;  // 0: a free port that the system chooses
};

// nullopt for a text that is not HOST:PORT with a decimal port of at most 65535.
std::optional<ListenAddress> ParseListenAddress(const std::string& text);

}  // namespace tolsim
