/*
 * Presents the process's own standard input and output as a ByteStream, so that packets can travel
 * over pipes as they do over a socket. The constructor prepares both streams before the first byte
 * moves.
 */
#include "remote/StandardStreams.h"

#include "SocketPlatform.h"

namespace remote {
namespace {

class StandardStreams : public ByteStream {
  public:
    explicit StandardStreams(std::string peer) : m_sPeer(std::move(peer)) { PrepareStandardStreams(); }

    bool Write(std::string_view bytes) override {
        // One call may write only part of the bytes, so the rest is offered again. A result of 0
        // counts as a failure, as the loop would otherwise spin.
        while (!bytes.empty()) {
            const long written = WriteStandardOutput(bytes.data(), bytes.size());
            if (written <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(written));
        }
        return true;
    }

    ReadResult Read(std::chrono::milliseconds timeout) override {
        const int ready = PollStandardInput(PollMilliseconds(timeout));
        if (ready == 0) {
            return {ReadStatus::kTimeout, {}};
        }
        char buffer[4096];
        // A failed poll skips the read and ends as kClosed, just like the end of input.
        const long got = ready < 0 ? -1 : ReadStandardInput(buffer, sizeof buffer);
        if (got <= 0) {
            return {ReadStatus::kClosed, {}};
        }
        return {ReadStatus::kData, std::string(buffer, static_cast<size_t>(got))};
    }

    const std::string& Peer() const override { return m_sPeer; }

  private:
    std::string m_sPeer;
};

}  // namespace

std::unique_ptr<ByteStream> OpenStandardStreams(std::string peer) {
    return std::make_unique<StandardStreams>(std::move(peer));
}

}  // namespace remote
