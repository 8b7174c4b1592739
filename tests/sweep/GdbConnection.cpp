/*
 * Builds the chain from the TCP connection up to the plug-in device, each layer working on the one
 * before, and offers a memory reader on top of the host. Construction runs bottom up, and the
 * members are destroyed in the opposite order, so the device goes before its host and the host
 * before its port.
 */
#include "GdbConnection.h"

#include <stdexcept>

#include "SweepOptions.h"
#include "remote/GdbServerSettings.h"
#include "remote/TcpStream.h"
#include "sim/SimHost.h"

namespace sweep {
namespace {

constexpr std::chrono::milliseconds kReplyTimeout{1000};
constexpr std::chrono::milliseconds kInterruptTimeout{500};
// Seconds a run may take before the host interrupts it.
constexpr const char* kRunTimeout = "2";

remote::GdbServerSettings Settings(const sim::ChipDescription& chip) {
    remote::GdbServerSettings settings = remote::PresetFor(remote::GdbServerKind::kGeneric);
    settings.bigEndian = chip.bBigEndian;
    settings.replyTimeout = kReplyTimeout;
    settings.interruptTimeout = kInterruptTimeout;
    return settings;
}

}  // namespace

GdbConnection::GdbConnection(uint16_t port, const sim::ChipDescription& chip) {
    auto stream = std::make_unique<FaultyStream>(remote::ConnectTcp({"127.0.0.1", port}, kReplyTimeout));
    // Taken before the move, which leaves `stream` empty.
    m_pStream = stream.get();
    m_pPort = std::make_unique<remote::GdbRemotePort>(std::move(stream), Settings(chip));
    m_pHost = std::make_unique<hostkit::DebuggerHost>(*m_pPort, sim::BuiltTreeDirectory());
    SetSweepOptions(*m_pHost, chip, "");
    // Set after the sweep options so that this value is the one that stands.
    m_pHost->SetOption("FlashTimeoutValue", kRunTimeout);
    m_pDevice = std::make_unique<PluginDevice>(*m_pHost);
}

FlashReader GdbConnection::Reader() {
    return [this](uint32_t address, size_t size) {
        std::vector<uint8_t> bytes(size);
        // A failed read throws, so a comparison never sees the zero-filled buffer as flash
        // contents.
        if (const char* error = m_pHost->ReadMemory(bytes.data(), size, address, 0, 1)) {
            throw std::runtime_error(error);
        }
        return bytes;
    };
}

}  // namespace sweep
