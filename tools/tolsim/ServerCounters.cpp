/*
 * Formats the counters as one line, with fixed names and order so that a program can split it at
 * spaces and '='.
 */
#include "ServerCounters.h"

namespace tolsim {

std::string CountersLine(const ServerCounters& counters) {
    return "tolsim: packets-received=" + std::to_string(counters.ullPacketsReceived) +
           " packets-sent=" + std::to_string(counters.ullPacketsSent) +
           " memory-read=" + std::to_string(counters.ullBytesRead) +
           " memory-written=" + std::to_string(counters.ullBytesWritten);
}

}  // namespace tolsim
