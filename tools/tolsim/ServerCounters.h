// What went over the link while the server ran, printed on exit as one line of name=value pairs that a
// benchmark can take apart.
#pragma once

#include <cstdint>
#include <string>

#include "remote/ServerLink.h"

namespace tolsim {

// The packets, as the link counts them, and the memory bytes that went with them.
struct ServerCounters : remote::LinkCounters {
    uint64_t ullBytesRead = 0;     // memory bytes read for the clients (m)
    uint64_t ullBytesWritten = 0;  // memory bytes written for them (M, X)
};

// "tolsim: packets-received=N packets-sent=N memory-read=N memory-written=N".
std::string CountersLine(const ServerCounters& counters);

}  // namespace tolsim
