// A server's answer to a qXfer read of a document it holds whole (a target description, a memory map): the
// part that "<offset>,<length>" asks for, 'm' before it while more follows, 'l' before the last part (and
// alone past the end), the data escaped as binary replies are.
#pragma once

#include <string>
#include <string_view>

namespace remote {

// E00 for a range that is not two hex numbers.
std::string AnswerDocumentRead(std::string_view document, std::string_view range);

}  // namespace remote
