/*
 * Reads the port from the digits after the last colon of the listening line; an empty line,
 * meaning none came, gives 0.
 */
#include "TolsimProcess.h"

namespace tolsim_test {
namespace {

constexpr const char* kListening = "listening on ";

}  // namespace

std::string TolsimBinary() {
    return TOLSIM_BINARY;
}

uint16_t TolsimProcess::Port() {
    const std::string line = WaitForLine(kListening);
    return line.empty() ? 0 : static_cast<uint16_t>(std::stoul(line.substr(line.rfind(':') + 1)));
}

ProcessEnd RunTolsim(const std::vector<std::string>& arguments) {
    return TolsimProcess(arguments).Finish();
}

}  // namespace tolsim_test
