#include "remote/TargetDescription.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "common/TextFormat.h"
#include "hostkit/TargetPort.h"
#include "remote/XmlElements.h"

namespace remote {
namespace {

// target.xml is at depth 0, so eight levels below it are allowed. The limit also ends a document
// that includes itself.
constexpr unsigned kDeepestInclude = 8;
// Documents read in all: includes that are not nested too deeply may still multiply without end.
constexpr unsigned kMostDocuments = 64;
constexpr uint64_t kWidestRegister = 2048;  // bits; the widest vector registers have 512
constexpr uint64_t kHighestNumber = 65535;

// Reads documents into one description, numbering registers on from the last one as GDB does.
class DescriptionReader {
  public:
    explicit DescriptionReader(const DocumentReader& read) : m_read(read) {}

    TargetDescription Read() {
        ReadDocument("target.xml", 0);
        // The description is moved out, so a reader serves for one Read() only.
        return std::move(m_description);
    }

  private:
    void ReadDocument(const std::string& name, unsigned depth) {
        if (depth > kDeepestInclude) {
            throw hostkit::PortError(FormatText(
                "the GDB server's target description nests includes deeper than %u levels", kDeepestInclude));
        }
        if (++m_uiDocuments > kMostDocuments) {
            throw hostkit::PortError(FormatText(
                "the GDB server's target description takes more than %u documents", kMostDocuments));
        }
        const std::optional<std::vector<XmlElement>> elements = ScanXmlElements(m_read(name));
        if (!elements) {
            throw hostkit::PortError(FormatText(
                "the GDB server's target description \"%s\" is not well-formed XML", name.c_str()));
        }
        for (const XmlElement& element : *elements) {
            Take(element, depth);
        }
    }

    void Take(const XmlElement& element, unsigned depth) {
        if (element.sName == "feature") {
            const std::string* name = Attribute(element, "name");
            // An end tag clears the name; registers that follow it, outside a feature, get an
            // empty one.
            m_sFeature = element.bEnd || name == nullptr ? std::string() : *name;
            if (!m_sFeature.empty()) {
                m_description.vFeatures.push_back(m_sFeature);
            }
        } else if (element.sName == "reg" && !element.bEnd) {
            AddRegister(element);
        } else if (element.sName == "xi:include" && !element.bEnd) {
            const std::string* href = Attribute(element, "href");
            if (href == nullptr) {
                throw hostkit::PortError("the GDB server's target description has an include without href");
            }
            // The included document is read to its end before the next element here, so its
            // registers take their numbers at the place of the include.
            ReadDocument(*href, depth + 1);
        }
    }

    void AddRegister(const XmlElement& element) {
        const std::string* name = Attribute(element, "name");
        if (name == nullptr) {
            throw hostkit::PortError("the GDB server's target description has a register without a name");
        }
        const std::optional<uint64_t> bits = NumberAttribute(element, "bitsize");
        const std::optional<uint64_t> number =
            Attribute(element, "regnum") == nullptr ? m_ullNextNumber : NumberAttribute(element, "regnum");
        // Any number of bits: some servers describe flag registers as narrow as 1 bit (primask).
        if (!bits || *bits == 0 || *bits > kWidestRegister || !number || *number > kHighestNumber) {
            throw hostkit::PortError(FormatText(
                "register \"%s\" in the GDB server's target description has no valid size or number",
                name->c_str()));
        }
        // A number names the register in the p and P packets and places it in the g packet: one for each.
        const auto [taken, isNew] = m_numbers.emplace(*number, *name);
        if (!isNew) {
            throw hostkit::PortError(
                FormatText("registers \"%s\" and \"%s\" in the GDB server's target description have the same "
                           "number (%u)",
                           taken->second.c_str(), name->c_str(), static_cast<unsigned>(*number)));
        }
        m_description.vRegisters.push_back(
            {*name, static_cast<unsigned>(*number), static_cast<unsigned>(*bits), m_sFeature});
        m_ullNextNumber = *number + 1;
    }

    // Only a reference: the caller's reader must outlive this object, which ReadTargetDescription
    // ensures by using a temporary.
    const DocumentReader& m_read;
    TargetDescription m_description;
    std::string m_sFeature;
    uint64_t m_ullNextNumber = 0;
    unsigned m_uiDocuments = 0;
    std::map<uint64_t, std::string> m_numbers;  // the registers' names by number
};

}  // namespace

bool TargetDescription::HasFeature(std::string_view name) const {
    return std::find(vFeatures.begin(), vFeatures.end(), name) != vFeatures.end();
}

const RegisterInfo* TargetDescription::Find(std::string_view name) const {
    // Names match without regard to case. The four-iterator std::equal also compares lengths, so
    // "r1" does not match "r10".
    const auto sameName = [&](const RegisterInfo& reg) {
        return std::equal(reg.sName.begin(), reg.sName.end(), name.begin(), name.end(), [](char a, char b) {
            // std::tolower is undefined for negative values, which a plain char may hold; hence
            // the casts.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    const auto found = std::find_if(vRegisters.begin(), vRegisters.end(), sameName);
    // The pointer leads into vRegisters and is valid only while that vector stays unchanged.
    return found == vRegisters.end() ? nullptr : &*found;
}

size_t TargetDescription::AllRegistersOffset(const RegisterInfo& reg) const {
    size_t offset = 0;
    for (const RegisterInfo& other : vRegisters) {
        offset += other.uiNumber < reg.uiNumber ? other.Bytes() : 0;
    }
    return offset;
}

TargetDescription ReadTargetDescription(const DocumentReader& read) {
    return DescriptionReader(read).Read();
}

}  // namespace remote
