/*
 * Lists the tags of an XML text in order, start and end tags alike, as a flat sequence; text
 * between them is passed over and tags are not matched with each other. Scan jumps from one '<' to
 * the next, skips comments, CDATA sections, processing instructions and declarations, and has
 * ReadTag read everything else. They all share the position m_uiAt. One malformed piece makes the
 * whole result nullopt. Attribute and NumberAttribute then look into single elements.
 */
#include "remote/XmlElements.h"

#include "remote/Packet.h"

namespace remote {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Everything but delimiters counts, including the colon, so "xi:include" is read as one name.
bool IsNameCharacter(char c) {
    return !IsSpace(c) && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\'';
}

// Reads tags from one text; every Read...() leaves `m_uiAt` behind what it read and returns false for text
// that is not well formed.
class TagScanner {
  public:
    explicit TagScanner(std::string_view text) : m_text(text) {}

    std::optional<std::vector<XmlElement>> Scan() {
        std::vector<XmlElement> elements;
        // Each branch has to move m_uiAt beyond this '<' or fail; otherwise the same one would be
        // found again without end.
        while ((m_uiAt = m_text.find('<', m_uiAt)) != std::string_view::npos) {
            const std::string_view rest = m_text.substr(m_uiAt);
            bool good;
            // The longer openings are tested before "<!", which they also begin with. As a
            // declaration, a comment would end at the first '>' inside it.
            if (rest.compare(0, 4, "<!--") == 0) {
                good = SkipPast("-->");
            } else if (rest.compare(0, 9, "<![CDATA[") == 0) {
                good = SkipPast("]]>");
            } else if (rest.compare(0, 2, "<?") == 0) {
                good = SkipPast("?>");
            } else if (rest.compare(0, 2, "<!") == 0) {
                good = SkipDeclaration();
            } else {
                elements.emplace_back();
                good = ReadTag(elements.back());
            }
            if (!good) {
                return std::nullopt;
            }
        }
        return elements;
    }

  private:
    bool SkipPast(std::string_view end) {
        const size_t found = m_text.find(end, m_uiAt);
        if (found == std::string_view::npos) {
            return false;
        }
        m_uiAt = found + end.size();
        return true;
    }

    // <!DOCTYPE ...>, which may hold an internal subset in brackets and quoted texts.
    bool SkipDeclaration() {
        int depth = 0;
        char quote = 0;
        for (++m_uiAt; m_uiAt < m_text.size(); ++m_uiAt) {
            const char c = m_text[m_uiAt];
            // Inside quotes only the matching quote counts. In <!DOCTYPE a [<!ENTITY b ">">]> the
            // first '>' is quoted, the second is at depth 1, and the third, at depth 0, ends the
            // declaration.
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                ++m_uiAt;
                return true;
            }
        }
        return false;
    }

    void SkipSpaces() {
        while (m_uiAt < m_text.size() && IsSpace(m_text[m_uiAt])) {
            ++m_uiAt;
        }
    }

    // The result may be empty; both callers treat that as malformed.
    std::string ReadName() {
        const size_t start = m_uiAt;
        while (m_uiAt < m_text.size() && IsNameCharacter(m_text[m_uiAt])) {
            ++m_uiAt;
        }
        return std::string(m_text.substr(start, m_uiAt - start));
    }

    // Leading spaces are consumed even when the character does not follow.
    bool Expect(char c) {
        SkipSpaces();
        if (m_uiAt < m_text.size() && m_text[m_uiAt] == c) {
            ++m_uiAt;
            return true;
        }
        return false;
    }

    bool ReadTag(XmlElement& element) {
        ++m_uiAt;  // '<'
        // "</feature>" gives bEnd with the name "feature"; <reg name="r0" bitsize="32"/> gives two
        // attributes and bSelfClosing.
        element.bEnd = m_uiAt < m_text.size() && m_text[m_uiAt] == '/';
        m_uiAt += element.bEnd ? 1 : 0;
        element.sName = ReadName();
        if (element.sName.empty()) {
            return false;
        }
        // Each round ends the tag, reads one attribute or fails, so a text that breaks off cannot
        // keep the loop going.
        for (;;) {
            SkipSpaces();
            if (Expect('>')) {
                return true;
            }
            if (!element.bEnd && Expect('/')) {
                element.bSelfClosing = true;
                return Expect('>');
            }
            // End tags take no attributes.
            if (element.bEnd || !ReadAttribute(element)) {
                return false;
            }
        }
    }

    bool ReadAttribute(XmlElement& element) {
        std::string name = ReadName();
        if (name.empty() || !Expect('=')) {
            return false;
        }
        SkipSpaces();
        if (m_uiAt >= m_text.size() || (m_text[m_uiAt] != '"' && m_text[m_uiAt] != '\'')) {
            return false;
        }
        // The value ends at the same kind of quote that opened it, so it may contain the other
        // kind. Entities in it stay as written.
        const size_t close = m_text.find(m_text[m_uiAt], m_uiAt + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        // A repeated attribute replaces the earlier value.
        element.attributes[std::move(name)] = std::string(m_text.substr(m_uiAt + 1, close - m_uiAt - 1));
        m_uiAt = close + 1;
        return true;
    }

    std::string_view m_text;
    size_t m_uiAt = 0;
};

}  // namespace

std::optional<std::vector<XmlElement>> ScanXmlElements(std::string_view text) {
    return TagScanner(text).Scan();
}

// The pointer leads into `element` and must not be used after the element is changed or gone.
const std::string* Attribute(const XmlElement& element, const std::string& name) {
    const auto found = element.attributes.find(name);
    return found == element.attributes.end() ? nullptr : &found->second;
}

std::optional<uint64_t> NumberAttribute(const XmlElement& element, const std::string& name) {
    const std::string* text = Attribute(element, name);
    if (text == nullptr) {
        return std::nullopt;
    }
    // "0x20" and "32" both give 32.
    if (text->compare(0, 2, "0x") == 0 || text->compare(0, 2, "0X") == 0) {
        return HexNumber(std::string_view(*text).substr(2));
    }
    // Nineteen digits stay below 2^64 (about 1.8e19), so the sum cannot overflow; twenty could.
    if (text->empty() || text->size() > 19) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : *text) {
        // Signs and spaces are refused as well, so " 32" and "-1" give nullopt.
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

}  // namespace remote
