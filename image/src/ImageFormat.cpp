#include "image/ImageFormat.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace image {
namespace {

const std::vector<std::pair<std::string, ImageFormat>>& FormatNames() {
    static const std::vector<std::pair<std::string, ImageFormat>> names = {{"elf", ImageFormat::kElf},
                                                                           {"hex", ImageFormat::kIntelHex},
                                                                           {"srec", ImageFormat::kSrecord},
                                                                           {"bin", ImageFormat::kBinary}};
    return names;
}

std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool IsElf(std::string_view content) {
    return content.substr(0, 4) == std::string_view(
                                       "\x7F"
                                       "ELF");
}

// The readers skip blank lines, and so does telling their formats.
std::optional<ImageFormat> TextFormatByContent(std::string_view content) {
    const size_t first = content.find_first_not_of(" \t\r\n");
    const std::string_view text =
        first == std::string_view::npos ? std::string_view() : content.substr(first);
    if (text.size() >= 1 && text[0] == ':') {
        return ImageFormat::kIntelHex;
    }
    if (text.size() >= 2 && text[0] == 'S' && std::isdigit(static_cast<unsigned char>(text[1]))) {
        return ImageFormat::kSrecord;
    }
    return std::nullopt;
}

std::optional<ImageFormat> FormatByExtension(const std::string& path) {
    static const std::vector<std::pair<std::string, ImageFormat>> extensions = {
        {".elf", ImageFormat::kElf},      {".axf", ImageFormat::kElf},       {".out", ImageFormat::kElf},
        {".hex", ImageFormat::kIntelHex}, {".ihex", ImageFormat::kIntelHex}, {".srec", ImageFormat::kSrecord},
        {".s19", ImageFormat::kSrecord},  {".s28", ImageFormat::kSrecord},   {".s37", ImageFormat::kSrecord},
        {".mot", ImageFormat::kSrecord},  {".bin", ImageFormat::kBinary}};
    const size_t dot = path.find_last_of('.');
    const size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
        return std::nullopt;
    }
    const std::string extension = Lowercase(path.substr(dot));
    for (const auto& [name, format] : extensions) {
        if (name == extension) {
            return format;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageFormat> ParseImageFormatName(const std::string& name) {
    for (const auto& [text, format] : FormatNames()) {
        if (text == name) {
            return format;
        }
    }
    return std::nullopt;
}

const char* ImageFormatName(ImageFormat format) {
    for (const auto& [text, value] : FormatNames()) {
        if (value == format) {
            return text.c_str();
        }
    }
    return "";
}

std::optional<ImageFormat> DetectImageFormat(const std::string& path, ByteView bytes) {
    // The ELF magic cannot be mistaken; a raw binary may start with anything, so its extension is believed
    // before the text formats' first characters.
    const std::string_view content = bytes.Text();
    if (IsElf(content)) {
        return ImageFormat::kElf;
    }
    const std::optional<ImageFormat> byExtension = FormatByExtension(path);
    if (byExtension == ImageFormat::kBinary) {
        return byExtension;
    }
    const std::optional<ImageFormat> byContent = TextFormatByContent(content);
    return byContent ? byContent : byExtension;
}

}  // namespace image
