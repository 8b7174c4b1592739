// What the remote tests share: the text of a port error, and the documents and exchanges of a scripted
// server's start (target descriptions for either core profile, the negotiation packets).
#pragma once

#include <string>

#include "MockGdbServer.h"
#include "common/TextFormat.h"
#include "hostkit/TargetPort.h"

namespace remote_testing {

// The message of the PortError that `operation` raises; "no error" when it raises none.
template <typename Operation>
std::string ErrorText(Operation&& operation) {
    try {
        operation();
    } catch (const hostkit::PortError& error) {
        return error.what();
    }
    return "no error";
}

// A core feature as GDB's own descriptions give it: r0-r12, sp, lr, pc numbered 0-15 and the status register
// as `statusNumber` (25 for cpsr, as QEMU has it).
inline std::string CoreFeature(bool mProfile, unsigned statusNumber = 25) {
    std::string xml = FormatText(
        "<?xml version=\"1.0\"?>\n<!-- a core -->\n<!DOCTYPE feature SYSTEM \"gdb-target.dtd\">"
        "<feature name=\"%s\">",
        mProfile ? "org.gnu.gdb.arm.m-profile" : "org.gnu.gdb.arm.core");
    for (unsigned i = 0; i < 13; ++i) {
        xml += FormatText("<reg name=\"r%u\" bitsize=\"32\"/>", i);
    }
    xml +=
        "<reg name=\"sp\" bitsize=\"32\" type=\"data_ptr\"/><reg name='lr' bitsize='32'/>"
        "<reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>";
    xml += FormatText("<reg name=\"%s\" bitsize=\"32\" regnum=\"%u\"/></feature>", mProfile ? "xPSR" : "cpsr",
                      statusNumber);
    return xml;
}

constexpr const char* kTargetXml =
    "<?xml version=\"1.0\"?><target><architecture>arm</architecture><xi:include href=\"core.xml\"/></target>";

// qSupported and the target description, as a QEMU-like server answers them (vCont and multiprocess offered,
// no no-ack mode). `supported` replaces the reply to qSupported.
inline void ExpectDescription(
    test_support::MockGdbServer& server, bool mProfile,
    const std::string& supported = "PacketSize=1000;qXfer:features:read+;vContSupported+;multiprocess+") {
    server.Expect("qSupported:multiprocess+;xmlRegisters=arm;vContSupported+", supported)
        .Expect("qXfer:features:read:target.xml:0,ffb", std::string("l") + kTargetXml)
        .Expect("qXfer:features:read:core.xml:0,ffb", "l" + CoreFeature(mProfile));
}

}  // namespace remote_testing
