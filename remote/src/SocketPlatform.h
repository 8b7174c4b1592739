// The platform's sockets, the only code of remote/ that differs between Windows and POSIX systems, and a
// ByteStream over a connected socket. Internal to remote/: TcpStream.cpp connects, TcpListener.cpp listens.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "remote/ByteStream.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace remote {

#if defined(_WIN32)
using NativeSocket = SOCKET;
constexpr NativeSocket kNoSocket = INVALID_SOCKET;
#else
using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;
#endif

void StartSockets();
int LastError();
bool ConnectPending(int error);
// The system's text for an error code.
std::string ErrorText(int error);
void CloseSocket(NativeSocket handle);
void SetBlocking(NativeSocket handle, bool blocking);
// A socket that child processes do not inherit; kNoSocket when none could be made.
NativeSocket OpenSocket(int family, int type, int protocol);
// The connection waiting on a listening socket, not inherited by child processes either.
NativeSocket AcceptOne(NativeSocket listening);
// Packets are small and each waits for its answer: they go out at once; and a write to a closed connection
// fails instead of ending the process.
void PrepareConnection(NativeSocket handle);
// Waits at most `milliseconds` for `events`; the poll's result (0: time out).
int PollOne(NativeSocket handle, short events, int milliseconds);
int PollMilliseconds(std::chrono::milliseconds timeout);

// Takes ownership of a connected socket; `peer` names the other end in messages.
std::unique_ptr<ByteStream> StreamOver(NativeSocket handle, std::string peer);

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

}  // namespace remote
