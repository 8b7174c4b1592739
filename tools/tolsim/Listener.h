// The server's listening socket for --gdb: remote's TcpListener, with a failure told as what to do about it.
#pragma once

#include <memory>

#include "remote/TcpListener.h"

namespace tolsim {

// Throws an input error that says what to do when the address cannot be used (the port in use, an address
// this machine does not have, a port that needs privileges).
std::unique_ptr<remote::TcpListener> Listen(const remote::ServerAddress& address);

}  // namespace tolsim
