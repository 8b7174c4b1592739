// A tool's listening socket (tolsim --gdb, tolflash gdb-proxy --listen): remote's TcpListener, with a failure
// told as what to do about it.
#pragma once

#include <memory>
#include <string>

#include "remote/TcpListener.h"

namespace toolkit {

// Throws an input error that says what to do when the address cannot be used (the port in use, an address
// this machine does not have, a port that needs privileges); `option` names the option that chose it.
std::unique_ptr<remote::TcpListener> ListenOn(const remote::ServerAddress& address,
                                              const std::string& option);

}  // namespace toolkit
