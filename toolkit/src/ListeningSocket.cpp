/*
 * Opens a listening socket and rewrites a failure as an input error that gives the address and
 * what to do about it. ListenOn catches only ListenError; any other exception passes through
 * unchanged.
 */
#include "toolkit/ListeningSocket.h"

#include "toolkit/ToolError.h"

namespace toolkit {
namespace {

// Picks the advice by the kind of failure, not by the message. For a port in use with option
// "--gdb" it ends in "choose another with --gdb HOST:PORT". Other kinds keep the error's own text.
std::string Advice(const remote::ListenError& error, const std::string& option) {
    switch (error.Failure()) {
        case remote::ListenFailure::kCannotResolve:
            return std::string("cannot resolve the host (") + error.what() + ")";
        case remote::ListenFailure::kPortInUse:
            return "the port is in use (by another tolsim or GDB server?); choose another with " + option +
                   " HOST:PORT";
        case remote::ListenFailure::kNoSuchAddress:
            return "this machine has no such address; 127.0.0.1 listens on this machine only";
        case remote::ListenFailure::kNotPermitted:
            return "permission denied (ports below 1024 need privileges); choose a higher port";
        default:
            return error.what();
    }
}

}  // namespace

std::unique_ptr<remote::TcpListener> ListenOn(const remote::ServerAddress& address,
                                              const std::string& option) {
    try {
        return std::make_unique<remote::TcpListener>(address);
    } catch (const remote::ListenError& error) {
        throw InputError("cannot listen on " + remote::AddressText(address) + ": " + Advice(error, option));
    }
}

}  // namespace toolkit
