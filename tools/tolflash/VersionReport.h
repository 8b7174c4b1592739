// What `tolflash --version` prints: the tool's version, the plug-in it loads by default (its file and build
// id, which tell two builds of one version apart) and the algorithm libraries of the default configuration
// tree with their versions. Whatever cannot be found is said so in its line; the text is always made.
#pragma once

#include <string>

namespace tolflash {

std::string VersionText();

}  // namespace tolflash
