/*
 * Gives Winsock and POSIX sockets, and the standard streams, one common set of functions, and
 * builds a ByteStream on them. Each platform branch defines the same functions, with results
 * aligned so that shared code needs no further distinction: zero from a read means the end, a
 * negative value an error. TcpStream waits with PollOne and then receives once. On Windows
 * StartSockets has to run before the first socket call.
 */
#include "SocketPlatform.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(_WIN32)
#include <thread>
#else
#include <fcntl.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace remote {

#if defined(_WIN32)
void StartSockets() {
    // The local static makes the startup run on the first call only, even when several threads
    // arrive together.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    static_cast<void>(started);
}
int LastError() {
    return WSAGetLastError();
}
bool ConnectPending(int error) {
    // Winsock reports a connect under way on a non-blocking socket with this code, where POSIX
    // uses EINPROGRESS.
    return error == WSAEWOULDBLOCK;
}
std::string ErrorText(int error) {
    char text[256] = {};
    // Inserts are ignored because no arguments are passed for the placeholders some system
    // messages contain.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string message(text);
    // System messages end in a full stop and a line break, which would spoil a longer sentence
    // built around them.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}
void CloseSocket(NativeSocket handle) {
    closesocket(handle);
}
void SetBlocking(NativeSocket handle, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    ioctlsocket(handle, FIONBIO, &nonBlocking);
}
// Windows sockets are not inherited unless asked for.
NativeSocket OpenSocket(int family, int type, int protocol) {
    return socket(family, type, protocol);
}
NativeSocket AcceptOne(NativeSocket listening) {
    return accept(listening, nullptr, nullptr);
}
void PrepareConnection(NativeSocket handle) {
    const BOOL on = TRUE;
    // TCP_NODELAY turns off the gathering of small writes, which would delay short packets and
    // single-byte acknowledgments.
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}
int PollOne(NativeSocket handle, short events, int milliseconds) {
    WSAPOLLFD entry = {handle, events, 0};
    return WSAPoll(&entry, 1, milliseconds);
}
namespace {
long SendSome(NativeSocket handle, const char* bytes, size_t count) {
    return send(handle, bytes, static_cast<int>(count), 0);
}
long ReceiveSome(NativeSocket handle, char* bytes, size_t count) {
    return recv(handle, bytes, static_cast<int>(count), 0);
}
}  // namespace
// The handles are read and written as they are, so the C library's text mode never sees the bytes.
void PrepareStandardStreams() {}
int PollStandardInput(int milliseconds) {
    // A pipe cannot be waited on: it is looked at until bytes are there, it is broken, or the time is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr)) {
            // A broken pipe counts as ready, so that the following read reports the end of input;
            // other failures give -1.
            return GetLastError() == ERROR_BROKEN_PIPE ? 1 : -1;
        }
        if (available > 0) {
            return 1;
        }
        // The time is checked after the look at the pipe, so a timeout of 0 still finds bytes that
        // are waiting.
        if (std::chrono::steady_clock::now() >= deadline) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
long ReadStandardInput(char* bytes, size_t count) {
    DWORD got = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes, static_cast<DWORD>(count), &got, nullptr)) {
        // A writer that has closed its end shows up as an error on Windows; it becomes 0, as read
        // returns on POSIX.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<long>(got);
}
long WriteStandardOutput(const char* bytes, size_t count) {
    DWORD written = 0;
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, static_cast<DWORD>(count), &written, nullptr)) {
        return -1;
    }
    return static_cast<long>(written);
}
#else
void StartSockets() {}
int LastError() {
    return errno;
}
bool ConnectPending(int error) {
    return error == EINPROGRESS;
}
std::string ErrorText(int error) {
    return std::strerror(error);
}
void CloseSocket(NativeSocket handle) {
    close(handle);
}
void SetBlocking(NativeSocket handle, bool blocking) {
    const int flags = fcntl(handle, F_GETFL, 0);
    // The other status flags are read first and written back, as F_SETFL replaces the whole set.
    fcntl(handle, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}
namespace {
NativeSocket NotInherited(NativeSocket handle) {
    if (handle != kNoSocket) {
        // Without close-on-exec, a program started from this process would hold the socket open
        // after it is closed here.
        fcntl(handle, F_SETFD, FD_CLOEXEC);
    }
    return handle;
}
}  // namespace
NativeSocket OpenSocket(int family, int type, int protocol) {
    return NotInherited(socket(family, type, protocol));
}
NativeSocket AcceptOne(NativeSocket listening) {
    NativeSocket handle;
    // A signal can interrupt the call before a connection is taken; that is no failure, so it is
    // tried again.
    do {
        handle = accept(listening, nullptr, nullptr);
    } while (handle == kNoSocket && errno == EINTR);
    return NotInherited(handle);
}
void PrepareConnection(NativeSocket handle) {
    const int on = 1;
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
#if defined(SO_NOSIGPIPE)
    // Where this option exists, it keeps a send to a closed peer from raising SIGPIPE, which by
    // default ends the process.
    setsockopt(handle, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}
int PollOne(NativeSocket handle, short events, int milliseconds) {
    pollfd entry = {handle, events, 0};
    int ready;
    do {
        ready = poll(&entry, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready;
}
namespace {
long SendSome(NativeSocket handle, const char* bytes, size_t count) {
#if defined(MSG_NOSIGNAL)
    // MSG_NOSIGNAL does the same for a single call: the send fails with an error instead of
    // raising the signal.
    return send(handle, bytes, count, MSG_NOSIGNAL);
#else
    return send(handle, bytes, count, 0);
#endif
}
long ReceiveSome(NativeSocket handle, char* bytes, size_t count) {
    long received;
    do {
        received = recv(handle, bytes, count, 0);
    } while (received < 0 && errno == EINTR);
    return received;
}
}  // namespace
void PrepareStandardStreams() {
    // Standard output may be a pipe, and no per-call flag exists for write. With the signal
    // ignored, writing to a pipe without a reader returns -1. The setting holds for the whole
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}
int PollStandardInput(int milliseconds) {
    return PollOne(STDIN_FILENO, POLLIN, milliseconds);
}
long ReadStandardInput(char* bytes, size_t count) {
    long got;
    do {
        got = read(STDIN_FILENO, bytes, count);
    } while (got < 0 && errno == EINTR);
    return got;
}
long WriteStandardOutput(const char* bytes, size_t count) {
    long written;
    do {
        written = write(STDOUT_FILENO, bytes, count);
    } while (written < 0 && errno == EINTR);
    return written;
}
#endif

int PollMilliseconds(std::chrono::milliseconds timeout) {
    // A negative timeout would make poll wait forever, so -5 becomes 0. Values above INT_MAX are
    // cut to it, as narrowing would otherwise change them.
    return static_cast<int>(std::min<long long>(std::max<long long>(timeout.count(), 0), INT_MAX));
}

namespace {

// Owns the socket handle and closes it on destruction. Copying is disabled because two copies
// would close the same handle twice.
class TcpStream : public ByteStream {
  public:
    TcpStream(NativeSocket handle, std::string peer) : m_socket(handle), m_sPeer(std::move(peer)) {}
    ~TcpStream() override { CloseSocket(m_socket); }
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    bool Write(std::string_view bytes) override {
        // A send may take only part of the bytes. If 6 of 10 are accepted, the loop goes on with
        // the other 4, so true means that all were handed over.
        while (!bytes.empty()) {
            const long sent = SendSome(m_socket, bytes.data(), bytes.size());
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    ReadResult Read(std::chrono::milliseconds timeout) override {
        const int ready = PollOne(m_socket, POLLIN, PollMilliseconds(timeout));
        if (ready == 0) {
            return {ReadStatus::kTimeout, {}};
        }
        char buffer[4096];
        // One call returns at most 4096 bytes; the rest stays in the socket for the next Read. A
        // failed poll is treated like a failed receive.
        const long received = ready < 0 ? -1 : ReceiveSome(m_socket, buffer, sizeof buffer);
        // Zero is the peer's orderly close and a negative value an error; callers see both as
        // kClosed.
        if (received <= 0) {
            return {ReadStatus::kClosed, {}};
        }
        return {ReadStatus::kData, std::string(buffer, static_cast<size_t>(received))};
    }

    const std::string& Peer() const override { return m_sPeer; }

  private:
    NativeSocket m_socket;
    std::string m_sPeer;
};

}  // namespace

// The returned stream takes over the handle, so the caller must not close it as well.
std::unique_ptr<ByteStream> StreamOver(NativeSocket handle, std::string peer) {
    return std::make_unique<TcpStream>(handle, std::move(peer));
}

}  // namespace remote
