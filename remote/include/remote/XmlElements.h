// The elements of the small XML documents that GDB servers send (target descriptions, memory maps): start and
// end tags with their attributes, in document order. Text, comments, CDATA sections, processing instructions
// and the document type are passed over; attribute values are taken as written (no entities are expanded).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

struct XmlElement {
    std::string sName;
    std::map<std::string, std::string> attributes;
    bool bEnd = false;          // an end tag: </name>
    bool bSelfClosing = false;  // <name ... />
};

// nullopt when a tag, comment, section or attribute value is not closed, or a tag is not well formed.
std::optional<std::vector<XmlElement>> ScanXmlElements(std::string_view text);

// The attribute's value, or nullptr.
const std::string* Attribute(const XmlElement& element, const std::string& name);
// The attribute as a number, decimal or hexadecimal after "0x"; nullopt when it is missing or not a number.
std::optional<uint64_t> NumberAttribute(const XmlElement& element, const std::string& name);

}  // namespace remote
