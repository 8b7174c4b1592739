/*
 * Decodes a monitor command from hex, trims it and compares it with the known names. A reset
 * succeeds without text; everything else fails with a message that lists the commands.
 */
#include "MonitorCommand.h"

#include <optional>
#include <vector>

#include "remote/Packet.h"

namespace tolsim {
namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

MonitorAnswer RunMonitorCommand(Execution& execution, std::string_view hexCommand) {
    const std::optional<std::vector<uint8_t>> bytes = remote::HexBytes(hexCommand);
    // Text that is not valid hex becomes an empty command and ends in the same message as an
    // unknown one.
    const std::string command = bytes ? Trimmed(std::string(bytes->begin(), bytes->end())) : "";
    if (command == "reset" || command == "reset halt" || command == "reset run") {
        execution.Reset();
        return {"", true};
    }
    return {
        "tolsim: unknown monitor command '" + command + "'; the commands are: reset, reset halt, reset run\n",
        false};
}

}  // namespace tolsim
