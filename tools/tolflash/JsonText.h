// The JSON text of a result table, readable by any JSON parser whatever bytes its texts hold: the output is
// ASCII, every other character is written as \uXXXX (a surrogate pair beyond U+FFFF), and a byte that is not
// part of a well-formed UTF-8 sequence (a file name in another encoding) becomes U+FFFD.
#pragma once

#include <toml++/toml.h>
#include <string>

namespace tolflash {

std::string JsonText(const toml::table& table);

// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text);

}  // namespace tolflash
