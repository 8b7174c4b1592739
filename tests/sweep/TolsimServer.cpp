/*
 * Starts tolsim on port 0 and takes the port it got from the digits after the last colon of its
 * "listening on" line.
 */
#include "TolsimServer.h"

namespace sweep {

TolsimServer::TolsimServer(const std::string& chip)
    : m_process(TOLSIM_BINARY, {"--chip", chip, "--state", m_directory.Path() + "chip.state", "--fresh",
                                "--gdb", "127.0.0.1:0", "--quiet"}) {
    const std::string line = m_process.WaitForLine("listening on ");
    if (!line.empty()) {
        m_usPort = static_cast<uint16_t>(std::stoul(line.substr(line.rfind(':') + 1)));
    }
}

}  // namespace sweep
