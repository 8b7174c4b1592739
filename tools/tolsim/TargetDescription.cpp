#include "TargetDescription.h"

#include "CoreRegisters.h"
#include "Replies.h"
#include "remote/DocumentRead.h"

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
        const GdbRegister& reg = GdbRegisterAt(number);
        xml += "    <reg name=\"" + std::string(reg.pName) + "\" bitsize=\"32\" regnum=\"" +
               std::to_string(number) + "\" type=\"" + reg.pType + "\"/>\n";
    }
    return xml + "  </feature>\n</target>\n";
}

std::string AnswerFeaturesRead(std::string_view arguments) {
    // The prefix includes the colon, so that a longer annex name does not match and only
    // "<offset>,<length>" is passed on.
    if (arguments.substr(0, kAnnex.size()) != kAnnex) {
        return kMalformed;
    }
    return remote::AnswerDocumentRead(TargetDescriptionXml(), arguments.substr(kAnnex.size()));
}

}  // namespace tolsim
