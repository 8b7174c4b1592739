/*
 * Looks for QEMU on the PATH and starts it with its debugger connection on a socket the test
 * already listens on. The socket is passed by descriptor number, so it must stay open here until
 * the child has inherited it.
 */
#include "QemuGdbServer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace test_support {
namespace {

constexpr const char* kQemu = "qemu-system-arm";

}  // namespace

bool QemuGdbServer::Installed() {
    const char* path = std::getenv("PATH");
    const std::string directories = path == nullptr ? "" : path;
    size_t start = 0;
    // The `<=` and the clamped `end` cover the last entry, which has no colon: "/a:/b" gives 0-2,
    // then 3-5, and start 6 ends the loop. Empty entries are skipped.
    while (start <= directories.size()) {
        const size_t end = std::min(directories.find(':', start), directories.size());
        const std::string candidate = directories.substr(start, end - start) + "/" + kQemu;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

QemuGdbServer::QemuGdbServer(const std::vector<std::string>& extraArguments) {
    // nodelay=on: without it every exchange waits about 40 ms for Nagle's algorithm.
    const std::string gdbSocket =
        "socket,id=gdb,fd=" + std::to_string(m_listener.Handle()) + ",server=on,wait=off,nodelay=on";
    // -S keeps the processor halted until a debugger lets it run.
    std::vector<std::string> arguments = {
        "-M",   "none",        "-cpu",     "cortex-r5", "-m",       "4G",   "-S",      "-chardev", gdbSocket,
        "-gdb", "chardev:gdb", "-display", "none",      "-monitor", "none", "-serial", "none"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    m_qemu = std::make_unique<BackgroundProcess>(kQemu, arguments);
    // QEMU holds the listening socket now; connections wait for it in the backlog.
    m_listener.Close();
}

}  // namespace test_support
