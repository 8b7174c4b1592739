// qemu-system-arm as a GDB server that nobody here wrote: a Cortex-R5 on a machine without a board (-M none),
// RAM over the whole 32-bit space, halted from the start (-S). Its gdbstub listens on a loopback socket that
// the test opens and QEMU inherits, so the port is free and known before QEMU runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BackgroundProcess.h"
#include "LoopbackListener.h"
#include "remote/TcpStream.h"

namespace test_support {

class QemuGdbServer {
  public:
    // Whether qemu-system-arm is on the PATH.
    static bool Installed();

    // `extraArguments` follow the machine's own, such as loaders that fill memory before the client comes:
    // "-device", "loader,file=F,addr=A,force-raw=on".
    explicit QemuGdbServer(const std::vector<std::string>& extraArguments = {});

    remote::ServerAddress Address() const { return {"127.0.0.1", m_listener.Port()}; }
    // "HOST:PORT", as a user gives it.
    std::string AddressText() const { return "127.0.0.1:" + std::to_string(m_listener.Port()); }

  private:
    LoopbackListener m_listener;
    std::unique_ptr<BackgroundProcess> m_qemu;  // ended with the server
};

}  // namespace test_support
