/*
 * Matches a server's target description with the core registers that hostkit numbers, so that a
 * register's description and its offset in the `g` packet can be had by enum value. The
 * constructor settles the profile first, since the name of the status register depends on it, then
 * looks up each index once. A description that lacks a register or sizes it other than 32 bits
 * throws there, so Register and AllRegistersOffset are plain array reads.
 */
#include "remote/CoreRegisterMap.h"

#include <string>

#include "common/TextFormat.h"

namespace remote {
namespace {

constexpr const char* kMProfileFeature = "org.gnu.gdb.arm.m-profile";
constexpr const char* kCoreFeature = "org.gnu.gdb.arm.core";

// The M-profile feature is tested first, so a description that lists both features counts as
// M-class.
hostkit::CoreProfile ProfileOf(const TargetDescription& description) {
    if (description.HasFeature(kMProfileFeature)) {
        return hostkit::CoreProfile::kMClass;
    }
    if (description.HasFeature(kCoreFeature)) {
        return hostkit::CoreProfile::kRClass;
    }
    throw hostkit::PortError(
        FormatText("the GDB server's target description describes no ARM core (neither %s nor %s)",
                   kCoreFeature, kMProfileFeature));
}

// The register by its usual name, or by the numbered name that some servers use for sp, lr and pc.
const RegisterInfo& Lookup(const TargetDescription& description, unsigned index,
                           hostkit::CoreProfile profile) {
    static const char* const kUsualNames[] = {"sp", "lr", "pc"};
    const std::string numbered = FormatText("r%u", index);
    // Index 3 gives "r3", 13 gives "sp" (kUsualNames[0]), 15 gives "pc" and 16 the status
    // register.
    const std::string name = index == 16  ? (profile == hostkit::CoreProfile::kMClass ? "xpsr" : "cpsr")
                             : index < 13 ? numbered
                                          : kUsualNames[index - 13];
    const RegisterInfo* reg = description.Find(name);
    // Only 13 to 15 have a second name to try: without "sp", "r13" is looked up.
    reg = reg == nullptr && index >= 13 && index < 16 ? description.Find(numbered) : reg;
    if (reg == nullptr) {
        throw hostkit::PortError(
            FormatText("the GDB server's target description has no register \"%s\"", name.c_str()));
    }
    if (reg->uiBits != 32) {
        throw hostkit::PortError(
            FormatText("register \"%s\" in the GDB server's target description is %u bits wide, not 32",
                       reg->sName.c_str(), reg->uiBits));
    }
    return *reg;
}

}  // namespace

CoreRegisterMap::CoreRegisterMap(const TargetDescription& description) : m_profile(ProfileOf(description)) {
    for (unsigned index = 0; index < hostkit::kCoreRegisterCount; ++index) {
        m_registers[index] = Lookup(description, index, m_profile);
        m_offsets[index] = description.AllRegistersOffset(m_registers[index]);
    }
}

const RegisterInfo& CoreRegisterMap::Register(hostkit::CoreRegister reg) const {
    return m_registers[static_cast<unsigned>(reg)];
}

size_t CoreRegisterMap::AllRegistersOffset(hostkit::CoreRegister reg) const {
    return m_offsets[static_cast<unsigned>(reg)];
}

}  // namespace remote
