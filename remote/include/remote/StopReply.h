// The reply a GDB server sends when the target stops after a resume: "S AA" and "T AA n:r;..." (a signal,
// with expedited register values in the server's byte order), "W AA" (the program exited) and "X AA" (it was
// terminated by a signal).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace remote {

struct StopReply {
    enum class Kind { kSignal, kExited, kTerminated };
    Kind kind = Kind::kSignal;
    unsigned uiCode = 0;  // the signal (kSignal, kTerminated) or the exit status (kExited)
    std::map<unsigned, std::vector<uint8_t>> registers;  // expedited values by register number, as sent
};

// GDB's signal numbers that the stop replies of ARM targets carry.
constexpr unsigned kSignalInterrupt = 2;
constexpr unsigned kSignalIllegal = 4;
constexpr unsigned kSignalTrap = 5;
constexpr unsigned kSignalBus = 10;
constexpr unsigned kSignalSegmentation = 11;

// nullopt for any other reply, and for a malformed code or n:r pair. Pairs that are not registers (thread,
// core, swbreak, ...) are passed over.
std::optional<StopReply> ParseStopReply(std::string_view payload);

}  // namespace remote
