/*
 * Turns lookups by plain C++ names into Xerces DOM calls and brings the results back as standard
 * strings, numbers and vectors. Searches go through ElementsBelow, and attribute reads convert the
 * name with XmlText and then the value with NarrowText or the number parsers. The element pointers
 * handed out still belong to the parsed document, so they must not be deleted or used after it is
 * gone.
 */
#include "config/DomAccess.h"

#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "config/ParseValues.h"
#include "config/WithStandardOutOfMemory.h"

namespace {

// The elements named `name` below `element`; the list belongs to the element's document.
const xercesc::DOMNodeList* ElementsBelow(const xercesc::DOMElement* element, const char* name) {
    return WithStandardOutOfMemory([&] { return element->getElementsByTagName(XmlText(name).c_str()); });
}

}  // namespace

std::basic_string<XMLCh> XmlText(const char* text) {
    std::basic_string<XMLCh> converted;
    for (const char* position = text; *position != '\0'; ++position) {
        // The step through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not
        // 0xFFE9, where char is signed.
        converted.push_back(static_cast<XMLCh>(static_cast<unsigned char>(*position)));
    }
    return converted;
}

std::string NarrowText(const XMLCh* text) {
    if (text == nullptr) {
        return "";
    }
    return WithStandardOutOfMemory([text] {
        char* narrow = nullptr;
        try {
            narrow = xercesc::XMLString::transcode(text);
        } catch (const xercesc::XMLException&) {
            // A transcoder that refuses the text: read like one that gives no result.
        }
        // Copied before the release below, because transcode hands over a buffer that the caller
        // must free; a null result reads as empty text.
        std::string result = narrow != nullptr ? narrow : "";
        xercesc::XMLString::release(&narrow);
        return result;
    });
}

xercesc::DOMElement* FirstBelow(const xercesc::DOMElement* element, const char* name) {
    const xercesc::DOMNodeList* list = ElementsBelow(element, name);
    // The cast holds because getElementsByTagName lists only elements.
    return list != nullptr && list->getLength() > 0 ? static_cast<xercesc::DOMElement*>(list->item(0))
                                                    : nullptr;
}

std::vector<xercesc::DOMElement*> AllBelow(const xercesc::DOMElement* element, const char* name) {
    std::vector<xercesc::DOMElement*> elements;
    const xercesc::DOMNodeList* list = ElementsBelow(element, name);
    const XMLSize_t count = list != nullptr ? list->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
        elements.push_back(static_cast<xercesc::DOMElement*>(list->item(i)));
    }
    return elements;
}

std::string TextAttribute(const xercesc::DOMElement* element, const char* name) {
    return NarrowText(element->getAttribute(XmlText(name).c_str()));
}

uint32_t HexAttribute(const xercesc::DOMElement* element, const char* name) {
    return ParseHexValue(element->getAttribute(XmlText(name).c_str()));
}

double DecimalAttribute(const xercesc::DOMElement* element, const char* name) {
    return ParseDecimalValue(element->getAttribute(XmlText(name).c_str()));
}

xercesc::DOMElement* FirstWithAttribute(const xercesc::DOMElement* element, const char* name,
                                        const char* attribute, const std::string& value) {
    for (xercesc::DOMElement* candidate : AllBelow(element, name)) {
        // An absent attribute reads as empty text, so an empty `value` also matches an element
        // that lacks the attribute.
        if (TextAttribute(candidate, attribute) == value) {
            return candidate;
        }
    }
    return nullptr;
}

// Takes the first match at each step and does not go back: for the names A, B it returns null when
// the first A has no B below it, even if a second A has one. An empty name list returns `element`
// itself.
const xercesc::DOMElement* FollowChain(const xercesc::DOMElement* element,
                                       std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (element == nullptr) {
            return nullptr;
        }
        element = FirstBelow(element, name);
    }
    return element;
}
