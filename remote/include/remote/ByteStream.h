// The bytes between the client and a GDB server: a TCP connection in use, an in-process scripted server in
// the tests. Reads wait at most a given time, so that a server that falls silent is noticed.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace remote {

enum class ReadStatus {
    kData,     // bytes arrived
    kTimeout,  // none arrived in the time given
    kClosed,   // the other end closed the connection, or it was lost
};

struct ReadResult {
    ReadStatus status = ReadStatus::kData;
    std::string sBytes;  // kData: at least one byte
};

class ByteStream {
  public:
    virtual ~ByteStream() = default;

    // Sends all of `bytes`; false when the connection is closed or lost.
    virtual bool Write(std::string_view bytes) = 0;
    // What arrives within `timeout`.
    virtual ReadResult Read(std::chrono::milliseconds timeout) = 0;
    // The other end as the user named it ("127.0.0.1:3333"), for messages.
    virtual const std::string& Peer() const = 0;
};

}  // namespace remote
