/*
 * Answers each packet from its text alone and keeps no state between calls. The description goes
 * out whole, whatever offset and length the request names, behind the l that marks the last piece,
 * so the client asks for no more.
 */
#include "ResetServerReplies.h"

#include "common/TextFormat.h"

namespace cli_test {
namespace {

// The description of an ARM core, all in target.xml.
std::string TargetXml() {
    std::string xml = "<target><architecture>arm</architecture><feature name=\"org.gnu.gdb.arm.core\">";
    for (unsigned i = 0; i < 13; ++i) {
        xml += FormatText("<reg name=\"r%u\" bitsize=\"32\"/>", i);
    }
    return xml +
           "<reg name=\"sp\" bitsize=\"32\"/><reg name=\"lr\" bitsize=\"32\"/><reg name=\"pc\" "
           "bitsize=\"32\"/>"
           "<reg name=\"cpsr\" bitsize=\"32\" regnum=\"25\"/></feature></target>";
}

}  // namespace

std::string ResetServerReply(const std::string& packet) {
    if (packet.compare(0, 10, "qSupported") == 0) {
        return "PacketSize=1000;qXfer:features:read+";
    }
    if (packet.compare(0, 31, "qXfer:features:read:target.xml:") == 0) {
        return "l" + TargetXml();
    }
    // Register numbers travel in hex: 0x19 is 25, the regnum that the description gives cpsr.
    if (packet == "p19") {
        return "d3010000";
    }
    return packet.compare(0, 4, "P19=") == 0 ? "OK" : "";
}

}  // namespace cli_test
