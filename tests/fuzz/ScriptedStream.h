// A remote::ByteStream in memory: what the other end sends is known up front and arrives one piece per read
// (empty pieces are passed over); after the last piece the other end has closed the connection. Nothing
// waits, so a harness over it is fast and deterministic. What is written to the stream is kept.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "remote/ByteStream.h"

namespace fuzz {

class ScriptedStream : public remote::ByteStream {
  public:
    explicit ScriptedStream(const std::vector<std::string>& pieces) {
        for (const std::string& piece : pieces) {
            if (!piece.empty()) {
                m_pieces.push_back(piece);
            }
        }
    }

    bool Write(std::string_view bytes) override {
        m_sWritten.append(bytes);
        return true;
    }
    remote::ReadResult Read(std::chrono::milliseconds) override {
        if (m_pieces.empty()) {
            return {remote::ReadStatus::kClosed, ""};
        }
        remote::ReadResult result{remote::ReadStatus::kData, std::move(m_pieces.front())};
        m_pieces.pop_front();
        return result;
    }
    const std::string& Peer() const override { return m_sPeer; }

    const std::string& Written() const { return m_sWritten; }
    // Whether every piece has been read.
    bool Exhausted() const { return m_pieces.empty(); }

  private:
    std::deque<std::string> m_pieces;
    std::string m_sWritten;
    std::string m_sPeer = "fuzz:1";
};

}  // namespace fuzz
