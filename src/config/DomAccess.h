// Navigation of a parsed configuration document. "Below" means among all descendants of an element in
// document order, the element itself excluded; names are matched whole, case-sensitively, as qualified names.
#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// An ASCII text (element or attribute name) as an XML character string.
std::basic_string<XMLCh> XmlText(const char* text);

// An XML character string in the narrow character set; null gives "".
std::string NarrowText(const XMLCh* text);

// The first element named `name` below `element`, or null.
xercesc::DOMElement* FirstBelow(const xercesc::DOMElement* element, const char* name);

// All elements named `name` below `element`, in document order.
std::vector<xercesc::DOMElement*> AllBelow(const xercesc::DOMElement* element, const char* name);

// Attribute values; an absent attribute reads as the empty text.
std::string TextAttribute(const xercesc::DOMElement* element, const char* name);
uint32_t HexAttribute(const xercesc::DOMElement* element, const char* name);
double DecimalAttribute(const xercesc::DOMElement* element, const char* name);

// The first element named `name` below `element` whose attribute `attribute` equals `value` whole and
// case-sensitively, or null.
xercesc::DOMElement* FirstWithAttribute(const xercesc::DOMElement* element, const char* name,
                                        const char* attribute, const std::string& value);

// Follows the first element of each name in turn, starting below `element` (which may be null); null as soon
// as a link is missing.
const xercesc::DOMElement* FollowChain(const xercesc::DOMElement* element,
                                       std::initializer_list<const char*> names);
