/*
 * Builds an SVG document as text and writes it out. The caption is escaped here, but the body goes
 * in as markup, so its maker has to pass any plain text through SvgEscaped first.
 */
#include "SvgPicture.h"

#include <stdexcept>

#include "common/TextFormat.h"
#include "hostkit/ReplacingFile.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::InputError;

std::string SvgEscaped(const std::string& text) {
    std::string escaped;
    // Each character is looked at once, so the ampersands of the entities are not escaped again:
    // "a<b" becomes "a&lt;b".
    for (const char c : text) {
        escaped += c == '<'   ? "&lt;"
                   : c == '>' ? "&gt;"
                   : c == '&' ? "&amp;"
                   : c == '"' ? "&quot;"
                              : std::string(1, c);
    }
    return escaped;
}

std::string SvgDocument(double width, double height, const std::string& caption, const std::string& body) {
    // The body is appended after formatting, so a percent sign in it is not taken for a format
    // directive.
    return FormatText(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f "
               "%.0f\" font-family=\"sans-serif\">\n"
               "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
               "<text x=\"8\" y=\"22\" font-size=\"14\" font-weight=\"bold\">%s</text>\n",
               width, height, width, height, SvgEscaped(caption).c_str()) +
           body + "</svg>\n";
}

void WriteSvgFile(const std::string& path, const std::string& svg) {
    try {
        hostkit::ReplacingFile file(path);
        file.Stream() << svg;
        // Reached only once the whole text has been streamed.
        file.Commit();
    } catch (const std::runtime_error& error) {
        throw InputError(path + ": cannot write the picture (" + error.what() + ")");
    }
}

}  // namespace tolflash
