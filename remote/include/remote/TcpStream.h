// A TCP connection to a GDB server, the byte stream in use. The platform's socket code lives in TcpStream.cpp
// alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hostkit/TargetPort.h"
#include "remote/ByteStream.h"

namespace remote {

struct ServerAddress {
    std::string sHost;
    uint16_t usPort = 0;
};

// "HOST:PORT", with an IPv6 host in brackets ("[::1]:3333"); nullopt when the text is not of that form or
// the port is not a decimal number up to 65535. Port 0 is a port to listen on that the system chooses.
std::optional<ServerAddress> ParseHostAndPort(std::string_view text);
// The same for a server to connect to: ports 1 to 65535.
std::optional<ServerAddress> ParseServerAddress(std::string_view text);
// "HOST:PORT" again, as messages name the server.
std::string AddressText(const ServerAddress& address);

// Connects within `timeout`. PortError: "cannot connect to 127.0.0.1:3333: Connection refused", or "...: no
// answer within 5 s".
std::unique_ptr<ByteStream> ConnectTcp(const ServerAddress& address, std::chrono::milliseconds timeout);

}  // namespace remote
