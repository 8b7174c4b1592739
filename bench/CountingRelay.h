// What a host says to a GDB server, counted: a TCP relay in front of the server that forwards every byte both
// ways and tallies the client's packets by kind, the algorithm runs among them (each `c` or `vCont;c` is one
// round trip), and the PacketSize the server offered. The packet benchmarks put it between tolflash (or the
// proxy) and tolsim, so that what is counted is what a real link carries.
#pragma once

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "remote/TcpListener.h"
#include "remote/TcpStream.h"

namespace bench {

// The kind of a packet by its body: q, Q and v packets by their letters (qSupported, vCont), the others by
// their first letter (X, m, Z).
inline std::string PacketKind(std::string_view body) {
    size_t end = 1;
    if (!body.empty() && std::string_view("qQv").find(body[0]) != std::string_view::npos) {
        while (end < body.size() && end < 8 && std::isalpha(static_cast<unsigned char>(body[end])) != 0) {
            ++end;
        }
    }
    return std::string(body.substr(0, std::min(end, body.size())));
}

struct PacketTally {
    std::map<std::string, uint64_t> kinds;
    uint64_t ullPackets = 0;
    uint64_t ullRuns = 0;
    uint64_t ullPacketSize = 0;  // what the server offered in its qSupported reply; 0 before it

    void Add(std::string_view body) {
        ++ullPackets;
        ++kinds[PacketKind(body)];
        if ((!body.empty() && body[0] == 'c') || body.substr(0, 7) == "vCont;c") {
            ++ullRuns;
        }
    }
};

// Cuts a byte stream into the bodies of its `$...#xx` packets; acknowledgements and interrupts between them
// are passed over. Binary data escapes `$` and `#`, so they only frame.
class PacketCutter {
  public:
    template <typename Each>
    void Feed(std::string_view bytes, Each each) {
        m_sPending.append(bytes);
        size_t start = m_sPending.find('$');
        while (start != std::string::npos) {
            const size_t hash = m_sPending.find('#', start);
            if (hash == std::string::npos || hash + 2 >= m_sPending.size()) {
                break;
            }
            each(std::string_view(m_sPending).substr(start + 1, hash - start - 1));
            start = m_sPending.find('$', hash + 3);
        }
        m_sPending.erase(0, start == std::string::npos ? m_sPending.size() : start);
    }

  private:
    std::string m_sPending;
};

class CountingRelay {
  public:
    // Listens on a free loopback port; each client that connects is relayed to `server` in turn.
    explicit CountingRelay(const std::string& server)
        : m_server(*remote::ParseServerAddress(server)),
          m_listener(remote::ServerAddress{"127.0.0.1", 0}),
          m_thread([this] { Serve(); }) {}
    ~CountingRelay() {
        m_bStop = true;
        m_thread.join();
    }
    CountingRelay(const CountingRelay&) = delete;
    CountingRelay& operator=(const CountingRelay&) = delete;

    const std::string& Address() const { return m_listener.BoundAddress(); }
    PacketTally Tally() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_tally;
    }
    // Starts counting afresh (the server's offer is kept).
    void Clear() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const uint64_t offered = m_tally.ullPacketSize;
        m_tally = PacketTally{};
        m_tally.ullPacketSize = offered;
    }

  private:
    static constexpr std::chrono::milliseconds kPoll{50};

    void Serve() {
        while (!m_bStop) {
            std::unique_ptr<remote::ByteStream> client = m_listener.Accept(kPoll);
            if (client) {
                Relay(*client, *remote::ConnectTcp(m_server, std::chrono::seconds(5)));
            }
        }
    }

    // Forwards until either end closes; the server's replies travel on a second thread.
    void Relay(remote::ByteStream& client, remote::ByteStream& server) {
        std::atomic<bool> closed{false};
        std::thread replies([&] {
            PacketCutter cutter;
            while (!closed) {
                const remote::ReadResult read = server.Read(kPoll);
                if (read.status == remote::ReadStatus::kClosed ||
                    (read.status == remote::ReadStatus::kData && !client.Write(read.sBytes))) {
                    closed = true;
                }
                cutter.Feed(read.sBytes, [&](std::string_view body) { NoteOffer(body); });
            }
        });
        PacketCutter cutter;
        while (!closed) {
            const remote::ReadResult read = client.Read(kPoll);
            if (read.status == remote::ReadStatus::kClosed ||
                (read.status == remote::ReadStatus::kData && !server.Write(read.sBytes))) {
                closed = true;
            }
            cutter.Feed(read.sBytes, [&](std::string_view body) {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_tally.Add(body);
            });
        }
        replies.join();
    }

    void NoteOffer(std::string_view body) {
        const size_t at = body.find("PacketSize=");
        if (at != std::string_view::npos) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_tally.ullPacketSize = std::strtoull(std::string(body.substr(at + 11)).c_str(), nullptr, 16);
        }
    }

    remote::ServerAddress m_server;
    remote::TcpListener m_listener;
    std::atomic<bool> m_bStop{false};
    std::mutex m_mutex;
    PacketTally m_tally;
    std::thread m_thread;
};

}  // namespace bench
