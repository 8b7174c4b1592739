#include "TargetDescription.h"

#include "CoreRegisters.h"
#include "HexPair.h"
#include "Replies.h"
#include "remote/Packet.h"

namespace tolsim {
namespace {

constexpr std::string_view kAnnex = "target.xml:";

}  // namespace

std::string TargetDescriptionXml() {
    std::string xml =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
        "<target version=\"1.0\">\n"
        "  <architecture>arm</architecture>\n"
        "  <feature name=\"org.gnu.gdb.arm.core\">\n";
    for (size_t number = 0; number < kRegisterCount; ++number) {
        const CoreRegister& reg = CoreRegisterAt(number);
        xml += "    <reg name=\"" + std::string(reg.pName) + "\" bitsize=\"32\" regnum=\"" +
               std::to_string(number) + "\" type=\"" + reg.pType + "\"/>\n";
    }
    return xml + "  </feature>\n</target>\n";
}

std::string AnswerFeaturesRead(std::string_view arguments) {
    if (arguments.substr(0, kAnnex.size()) != kAnnex) {
        return kMalformed;
    }
    const std::optional<HexPair> range = ParseHexPair(arguments.substr(kAnnex.size()));
    if (!range) {
        return kMalformed;
    }
    const std::string xml = TargetDescriptionXml();
    if (range->ullFirst >= xml.size()) {
        return "l";
    }
    const std::string part = xml.substr(range->ullFirst, range->ullSecond);
    const bool last = range->ullFirst + part.size() >= xml.size();
    return (last ? "l" : "m") +
           remote::EscapeBinary(reinterpret_cast<const uint8_t*>(part.data()), part.size());
}

}  // namespace tolsim
