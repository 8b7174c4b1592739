// What a server may say of its target in its reply to qHostInfo (the LLDB extension): "key:value;" pairs, of
// which the client reads the data byte order ("endian:little" or "endian:big") and the target triple
// ("triple", hex-encoded text such as "thumbebv7m-none-eabi"), whose architecture tells an M-class core
// ("v6m", "v7m", "v7em", "v8m") from the others. Both ends of the protocol use it: the client reads, tolsim
// writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hostkit/TargetPort.h"

namespace remote {

struct HostInfo {
    std::optional<bool> bigEndian;
    std::optional<hostkit::CoreProfile> profile;
};

// What the reply says; keys it does not know, and values it cannot read, are passed over.
HostInfo ParseHostInfo(std::string_view reply);
// The reply of a server whose target is an ARMv7 core of that profile and byte order.
std::string HostInfoText(hostkit::CoreProfile profile, bool bigEndian);

}  // namespace remote
