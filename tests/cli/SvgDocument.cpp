/*
 * Walks the parsed SVG once in the constructor and fills the maps that the other methods only
 * read. Each title element describes its parent, whose class and fill become the area. Everything
 * is copied into std::string, because the parser owns the tree and is destroyed when the
 * constructor returns. Xerces must be initialised before an object is made.
 */
#include "SvgDocument.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLString.hpp>

#include <memory>

namespace cli_test {
namespace {

// Null gives an empty string; the transcoded buffer belongs to the caller and is released here.
std::string Text(const XMLCh* text) {
    char* bytes = xercesc::XMLString::transcode(text);
    std::string result = bytes != nullptr ? bytes : "";
    xercesc::XMLString::release(&bytes);
    return result;
}

std::string Attribute(const xercesc::DOMElement& element, const char* name) {
    XMLCh* key = xercesc::XMLString::transcode(name);
    std::string value = Text(element.getAttribute(key));
    xercesc::XMLString::release(&key);
    return value;
}

}  // namespace

SvgDocument::SvgDocument(const std::string& path) {
    xercesc::XercesDOMParser parser;
    // Without namespaces getLocalName returns null, which Text turns into an empty string, so no
    // root would pass the svg check.
    parser.setDoNamespaces(true);
    try {
        parser.parse(path.c_str());
    } catch (...) {
        return;
    }
    if (parser.getErrorCount() != 0 || parser.getDocument() == nullptr ||
        parser.getDocument()->getDocumentElement() == nullptr ||
        Text(parser.getDocument()->getDocumentElement()->getLocalName()) != "svg") {
        return;
    }
    m_bParsed = true;
    XMLCh* all = xercesc::XMLString::transcode("*");
    xercesc::DOMNodeList* elements = parser.getDocument()->getElementsByTagNameNS(all, all);
    xercesc::XMLString::release(&all);
    for (XMLSize_t i = 0; i < elements->getLength(); ++i) {
        const auto* element = static_cast<const xercesc::DOMElement*>(elements->item(i));
        const std::string name = Text(element->getLocalName());
        ++m_counts[name];
        if (name != "title" || element->getParentNode() == nullptr) {
            continue;
        }
        const auto* area = static_cast<const xercesc::DOMElement*>(element->getParentNode());
        const std::string title = Text(element->getTextContent());
        const SvgArea found{Attribute(*area, "class"), Attribute(*area, "fill")};
        // "bank 0, sector 1: erased" is stored under "bank 0, sector 1". Without a colon, find
        // gives npos and the whole title is the key. A repeated key keeps the last area.
        m_areas[title.substr(0, title.find(':'))] = found;
        m_byTitle[title] = found;
    }
}

size_t SvgDocument::Count(const std::string& element) const {
    const auto found = m_counts.find(element);
    return found == m_counts.end() ? 0 : found->second;
}

}  // namespace cli_test
