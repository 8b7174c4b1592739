// What a GDB server's target description says: its features and its registers with the numbers the server
// uses for them (the `p`/`P` packets) and their sizes (the layout of the `g` packet). The description starts
// at the document "target.xml" and may include others (xi:include), read in place.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

struct RegisterInfo {
    std::string sName;
    unsigned uiNumber = 0;
    unsigned uiBits = 0;
    std::string sFeature;  // the feature that describes it

    // The bytes the register takes in the p, P and g packets: its bits rounded up to whole bytes.
    size_t Bytes() const { return (uiBits + 7) / 8; }
};

struct TargetDescription {
    std::vector<std::string> vFeatures;
    std::vector<RegisterInfo> vRegisters;  // in the order described

    bool HasFeature(std::string_view name) const;
    // nullptr when the description has no register of that name (compared regardless of case: "xPSR" is
    // "xpsr").
    const RegisterInfo* Find(std::string_view name) const;
    // Where the register's value starts in the `g` packet: after the registers of lower numbers, each in
    // whole bytes.
    size_t AllRegistersOffset(const RegisterInfo& reg) const;
};

// The text of a document of the description, by name ("target.xml", "arm-core.xml").
using DocumentReader = std::function<std::string(const std::string& name)>;

// Reads "target.xml" and the documents it includes. PortError for a document that is not well-formed XML, a
// register without a name or a valid size, two registers with one number, or includes nested too deeply (a
// loop) or taking too many documents in all.
TargetDescription ReadTargetDescription(const DocumentReader& read);

}  // namespace remote
