/*
 * Moves bytes between one client's socket and the caller's buffers, treating an orderly end and a
 * hard error alike: either closes the socket, and later calls then do nothing.
 */
#include "Connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace tolsim {
namespace {

constexpr size_t kReceiveChunk = 65536;

}  // namespace

bool Connection::ReceiveSome(std::string& bytes, std::chrono::milliseconds timeout) {
    if (!m_socket.IsOpen()) {
        return false;
    }
    pollfd ready = {m_socket.Descriptor(), POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(timeout.count()));
    // A timeout and an interrupting signal both count as an open connection with nothing appended,
    // so true does not promise that bytes came.
    if (polled == 0 || (polled < 0 && errno == EINTR)) {
        return true;
    }
    char buffer[kReceiveChunk];
    const ssize_t got = polled < 0 ? -1 : recv(m_socket.Descriptor(), buffer, sizeof buffer, 0);
    if (got <= 0) {
        if (got < 0 && errno == EINTR) {
            return true;
        }
        m_socket.Close();
        return false;
    }
    bytes.append(buffer, static_cast<size_t>(got));
    return true;
}

void Connection::Send(std::string_view bytes) {
    while (m_socket.IsOpen() && !bytes.empty()) {
        // MSG_NOSIGNAL makes a vanished client an error return instead of a SIGPIPE that would end
        // the process.
        const ssize_t sent = send(m_socket.Descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            m_socket.Close();
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

}  // namespace tolsim
