// A GDB server gone astray, for the bounds of the client's waits and buffers: after an optional opening,
// every read brings the same bytes again (console output, acknowledgments, an unending packet), a millisecond
// apart as a server that keeps talking sends them. What the client writes is taken and dropped. The stream
// counts what it handed out, and closes after a cap, so that a client that never stops reading ends its test
// with an error instead of hanging it.
#pragma once

#include <cstddef>
#include <string>

#include "remote/ByteStream.h"

namespace test_support {

class EndlessStream : public remote::ByteStream {
  public:
    EndlessStream(std::string opening, std::string repeated, size_t maxReads = 5000);

    bool Write(std::string_view) override { return true; }
    remote::ReadResult Read(std::chrono::milliseconds timeout) override;
    const std::string& Peer() const override { return m_sPeer; }

    // The bytes handed out so far.
    size_t BytesSent() const { return m_uiSent; }

  private:
    std::string m_sOpening;
    std::string m_sRepeated;
    size_t m_uiReadsLeft;
    size_t m_uiSent = 0;
    std::string m_sPeer = "endless:1234";
};

}  // namespace test_support
