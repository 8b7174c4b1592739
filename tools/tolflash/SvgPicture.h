// What tolflash's SVG pictures share: text escaped for the markup, the document around a picture's body
// (white background, the caption at the top left), and writing the file whole.
#pragma once

#include <string>

namespace tolflash {

std::string SvgEscaped(const std::string& text);
// The whole document of `width` × `height` user units around `body`.
std::string SvgDocument(double width, double height, const std::string& caption, const std::string& body);
// Writes `svg` to `path` whole (an input error naming the file when it cannot be written).
void WriteSvgFile(const std::string& path, const std::string& svg);

}  // namespace tolflash
