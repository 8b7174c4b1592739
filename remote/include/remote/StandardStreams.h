// The process's standard input and output as the connection to a client that started the process with its
// end of a pipe on them (GDB's "target remote | COMMAND"): bytes pass unchanged both ways, and a write after
// the client has gone fails instead of ending the process. Nothing else may write to standard output while
// the stream is in use.
#pragma once

#include <memory>
#include <string>

#include "remote/ByteStream.h"

namespace remote {

// `peer` names the client in messages.
std::unique_ptr<ByteStream> OpenStandardStreams(std::string peer);

}  // namespace remote
