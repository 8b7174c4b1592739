// The replies that every packet family of the server shares, and the largest packet it takes and sends.
#pragma once

#include <cstddef>

namespace tolsim {

constexpr const char* kOk = "OK";
// A packet that is not well formed, or that asks for something the server does not have (a qXfer annex).
constexpr const char* kMalformed = "E00";
// The target refused or failed the access: unmapped memory, flash cells, a register that does not exist.
constexpr const char* kRefused = "E01";

// Offered in the qSupported reply; a memory read is cut to what fits in one reply.
constexpr size_t kPacketSize = 0x4000;

}  // namespace tolsim
