// An SVG picture tolflash wrote, parsed as the XML it is: the areas (rect elements with a class and a hover
// title) by their title, so that a test can ask what colour and class a sector got.
#pragma once

#include <map>
#include <string>

namespace cli_test {

struct SvgArea {
    std::string sClass;
    std::string sFill;
};

class SvgDocument {
  public:
    // Parses the file; `Parsed()` is false when it is not well-formed XML with an <svg> root.
    explicit SvgDocument(const std::string& path);

    bool Parsed() const { return m_bParsed; }
    // The areas by the start of their title ("bank 0, sector 1"), up to the first ':'.
    const std::map<std::string, SvgArea>& Areas() const { return m_areas; }
    // The areas by their whole title.
    const std::map<std::string, SvgArea>& ByTitle() const { return m_byTitle; }
    // How many elements of this name the picture has.
    size_t Count(const std::string& element) const;

  private:
    bool m_bParsed = false;
    std::map<std::string, SvgArea> m_areas;
    std::map<std::string, SvgArea> m_byTitle;
    std::map<std::string, size_t> m_counts;
};

}  // namespace cli_test
