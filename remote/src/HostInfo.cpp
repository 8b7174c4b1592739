#include "remote/HostInfo.h"

#include "remote/Packet.h"

namespace remote {
namespace {

constexpr std::string_view kMClassArchitectures[] = {"v6m", "v7m", "v7em", "v8m"};

std::optional<hostkit::CoreProfile> TripleProfile(std::string_view hexTriple) {
    const std::optional<std::vector<uint8_t>> bytes = HexBytes(hexTriple);
    if (!bytes) {
        return std::nullopt;
    }
    const std::string triple(bytes->begin(), bytes->end());
    const std::string architecture = triple.substr(0, triple.find('-'));
    for (const std::string_view mClass : kMClassArchitectures) {
        const size_t at = architecture.find(mClass);
        // "thumbv7m", "armv8m.main": the profile's letter ends the version.
        if (at != std::string::npos &&
            (at + mClass.size() == architecture.size() || architecture[at + mClass.size()] == '.')) {
            return hostkit::CoreProfile::kMClass;
        }
    }
    return architecture.compare(0, 3, "arm") == 0 || architecture.compare(0, 5, "thumb") == 0
               ? std::optional(hostkit::CoreProfile::kRClass)
               : std::nullopt;
}

}  // namespace

HostInfo ParseHostInfo(std::string_view reply) {
    HostInfo info;
    while (!reply.empty()) {
        const size_t end = reply.find(';');
        const std::string_view pair = reply.substr(0, end);
        reply = end == std::string_view::npos ? std::string_view() : reply.substr(end + 1);
        const size_t colon = pair.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view key = pair.substr(0, colon);
        const std::string_view value = pair.substr(colon + 1);
        if (key == "endian" && (value == "big" || value == "little")) {
            info.bigEndian = value == "big";
        } else if (key == "triple") {
            info.profile = TripleProfile(value);
        }
    }
    return info;
}

std::string HostInfoText(hostkit::CoreProfile profile, bool bigEndian) {
    const std::string triple = std::string(profile == hostkit::CoreProfile::kMClass ? "thumb" : "arm") +
                               (bigEndian ? "eb" : "") +
                               (profile == hostkit::CoreProfile::kMClass ? "v7m" : "v7r") + "-none-eabi";
    return "triple:" + HexText(reinterpret_cast<const uint8_t*>(triple.data()), triple.size()) +
           ";endian:" + (bigEndian ? "big" : "little") + ";ptrsize:4;";
}

}  // namespace remote
