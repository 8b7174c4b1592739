/*
 * Opens the listening socket and rewords a failure as advice to the user. Listen catches remote's
 * error, Advice picks the text by the kind of failure, and the input error thrown in its place
 * names the address as well.
 */
#include "Listener.h"

#include "ToolError.h"

namespace tolsim {
namespace {

std::string Advice(const remote::ListenError& error) {
    switch (error.Failure()) {
        case remote::ListenFailure::kCannotResolve:
            return std::string("cannot resolve the host (") + error.what() + ")";
        case remote::ListenFailure::kPortInUse:
            return "the port is in use (by another tolsim or GDB server?); choose another with --gdb "
                   "HOST:PORT";
        case remote::ListenFailure::kNoSuchAddress:
            return "this machine has no such address; 127.0.0.1 listens on this machine only";
        case remote::ListenFailure::kNotPermitted:
            return "permission denied (ports below 1024 need privileges); choose a higher port";
        // Kinds of failure without advice of their own keep the message of the original error.
        default:
            return error.what();
    }
}

}  // namespace

std::unique_ptr<remote::TcpListener> Listen(const remote::ServerAddress& address) {
    try {
        return std::make_unique<remote::TcpListener>(address);
    } catch (const remote::ListenError& error) {
        throw tolflash::InputError("cannot listen on " + remote::AddressText(address) + ": " + Advice(error));
    }
}

}  // namespace tolsim
