#include "GdbProxy.h"

#include "GdbFlashSettings.h"
#include "GdbServerChoice.h"
#include "RelayedGdbTarget.h"
#include "remote/Packet.h"
#include "toolkit/Interruption.h"

namespace tolflash {

using toolkit::InterruptionRequested;

namespace {

// How long one wait on a side lasts before the other side is looked at: the wait on the side that speaks
// next ends as soon as it does, so this delays only what the other side sends unasked (GDB's interrupt byte
// while the target runs).
constexpr std::chrono::milliseconds kLook(20);

// Console output that the server sends ahead of a reply (while the target runs, or for qRcmd).
bool IsConsoleOutput(const std::string& packet) {
    return !packet.empty() && packet[0] == 'O' && packet != "OK";
}

}  // namespace

GdbProxy::GdbProxy(remote::ByteStream& gdb, std::unique_ptr<remote::ByteStream> server,
                   const GdbTargetRequest& request, const SettingLayers& layers,
                   std::chrono::milliseconds packetTimeout, Console& console)
    : m_request(request),
      m_gdb(gdb, std::chrono::milliseconds(0), packetTimeout, m_counters),
      m_server(std::move(server), GdbServerSettingsOf(request).replyTimeout),
      m_flash(
          FlashServerSettingsOf(layers),
          [this](const std::string& installDirectory) {
              return OpenRelayedGdbTarget(m_server, m_request, installDirectory);
          },
          console) {}

void GdbProxy::Serve() {
    while (!InterruptionRequested()) {
        if (m_awaited != Awaited::kNothing) {
            FromServer(kLook);
            if (!FromGdb(std::chrono::milliseconds(0))) {
                return;
            }
        } else {
            if (!FromGdb(kLook)) {
                return;
            }
            FromServer(std::chrono::milliseconds(0));
        }
    }
}

bool GdbProxy::FromGdb(std::chrono::milliseconds timeout) {
    const std::optional<remote::ClientInput> input = m_gdb.Next(timeout);
    if (input && input->bInterrupt) {
        m_server.Interrupt();
    } else if (input) {
        Handle(input->sPayload);
    }
    return m_gdb.Open();
}

void GdbProxy::Handle(const std::string& packet) {
    if (const std::optional<std::string> answer = m_flash.Answer(packet)) {
        m_gdb.Send(*answer);
        return;
    }
    m_server.SendPacket(packet);
    m_awaited = packet.compare(0, 10, "qSupported") == 0 ? Awaited::kSupported
                : packet == "QStartNoAckMode"            ? Awaited::kNoAckMode
                                                         : Awaited::kReply;
}

void GdbProxy::FromServer(std::chrono::milliseconds timeout) {
    std::optional<std::string> packet = m_server.ReceivePacket(timeout);
    if (!packet) {
        return;
    }
    if (IsConsoleOutput(*packet) || m_awaited == Awaited::kNothing) {
        m_gdb.Send(*packet);
        return;
    }
    const Awaited awaited = m_awaited;
    m_awaited = Awaited::kNothing;
    if (awaited == Awaited::kSupported) {
        m_server.TakeSupported(*packet);
        packet = m_flash.Supported(remote::ExpandRunLength(*packet).value_or(*packet));
    }
    m_gdb.Send(*packet);
    if (awaited == Awaited::kNoAckMode && *packet == "OK") {
        m_server.NoAckModeAgreed();
        m_gdb.EndAcknowledgments();
    }
}

}  // namespace tolflash
