// The platform's sockets and standard streams, the only code of remote/ that differs between Windows and
// POSIX systems, and a ByteStream over a connected socket. Internal to remote/: TcpStream.cpp connects,
// TcpListener.cpp listens, StandardStreams.cpp talks over standard input and output.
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

// Standard input and output carry bytes unchanged, and a write to an output whose reader is gone fails
// instead of ending the process.
void PrepareStandardStreams();
// Waits at most `milliseconds` for standard input to have bytes or to reach its end: 1 then, 0 after the
// time, -1 when it cannot be read.
int PollStandardInput(int milliseconds);
// What standard input holds, at most `count` bytes; 0 at its end, -1 on a failure.
long ReadStandardInput(char* bytes, size_t count);
// Writes some of the bytes to standard output; the number written, or -1.
long WriteStandardOutput(const char* bytes, size_t count);

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

}  // namespace remote
