#include "JsonText.h"

#include <charconv>
#include <cmath>

#include "common/TextFormat.h"

namespace tolflash {
namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr const char* kIndentStep = "    ";

// The length of the well-formed UTF-8 sequence at `at` and its code point, or 0 when the bytes there are not
// one (an overlong form, a surrogate, a code point beyond U+10FFFF, a lead or continuation byte out of
// place).
size_t DecodeUtf8(const std::string& text, size_t at, uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[at + index]);
        if ((next & 0xC0u) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < lowest || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

void AppendEscaped(uint32_t codePoint, std::string& out) {
    if (codePoint > 0xFFFF) {
        const uint32_t above = codePoint - 0x10000;
        out += FormatText("\\u%04X\\u%04X", 0xD800 + (above >> 10), 0xDC00 + (above & 0x3FFu));
    } else {
        out += FormatText("\\u%04X", codePoint);
    }
}

void AppendCharacter(char c, std::string& out) {
    switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                AppendEscaped(static_cast<unsigned char>(c), out);
            } else {
                out += c;
            }
    }
}

std::string NumberText(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char digits[32];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, end.ptr);
}

void AppendNode(const toml::node& node, const std::string& indent, std::string& out);

// The items of a table or an array, one a line, between `open` and `close`; `each` appends one item.
template <typename Items, typename AppendItem>
void AppendItems(const Items& items, const char* open, const char* close, const std::string& indent,
                 std::string& out, AppendItem each) {
    if (items.empty()) {
        out += std::string(open) + close;
        return;
    }
    const std::string inner = indent + kIndentStep;
    out += open;
    const char* separator = "\n";
    for (const auto& item : items) {
        out += separator + inner;
        each(item, inner);
        separator = ",\n";
    }
    out += "\n" + indent + close;
}

void AppendTable(const toml::table& table, const std::string& indent, std::string& out) {
    AppendItems(table, "{", "}", indent, out, [&out](const auto& entry, const std::string& inner) {
        out += JsonString(std::string(entry.first.str())) + ": ";
        AppendNode(entry.second, inner, out);
    });
}

void AppendNode(const toml::node& node, const std::string& indent, std::string& out) {
    if (const auto* table = node.as_table()) {
        AppendTable(*table, indent, out);
    } else if (const auto* array = node.as_array()) {
        AppendItems(*array, "[", "]", indent, out, [&out](const toml::node& item, const std::string& inner) {
            AppendNode(item, inner, out);
        });
    } else if (const auto* text = node.as_string()) {
        out += JsonString(text->get());
    } else if (const auto* integer = node.as_integer()) {
        out += std::to_string(integer->get());
    } else if (const auto* real = node.as_floating_point()) {
        out += NumberText(real->get());
    } else if (const auto* flag = node.as_boolean()) {
        out += flag->get() ? "true" : "false";
    } else {
        out += "null";
    }
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            AppendCharacter(text[at++], out);
            continue;
        }
        uint32_t codePoint = 0;
        const size_t length = DecodeUtf8(text, at, codePoint);
        AppendEscaped(length != 0 ? codePoint : kReplacementCharacter, out);
        at += length != 0 ? length : 1;
    }
    return out + "\"";
}

std::string JsonText(const toml::table& table) {
    std::string out;
    AppendTable(table, "", out);
    return out;
}

}  // namespace tolflash
