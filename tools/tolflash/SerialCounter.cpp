#include "SerialCounter.h"

#include <toml++/toml.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hostkit/ReplacingFile.h"
#include "toolkit/StateLock.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::InputError;
using toolkit::StateLock;
using toolkit::ToolError;

namespace {

ToolError Damaged(const std::string& path, size_t line, const std::string& what) {
    return InputError(path + ':' + std::to_string(line) + ": the serial counter file is damaged: " + what);
}

uint64_t ReadNext(const std::string& path, uint64_t start) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return start;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw InputError(path + ": cannot read the serial counter file");
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    toml::table root;
    try {
        root = toml::parse(text, std::string_view(path));
    } catch (const toml::parse_error& parseError) {
        throw Damaged(path, parseError.source().begin.line, std::string(parseError.description()));
    }
    for (const auto& [key, node] : root) {
        if (key.str() != "next") {
            throw Damaged(path, key.source().begin.line, "unknown key '" + std::string(key.str()) + "'");
        }
    }
    const toml::node* next = root.get("next");
    if (next == nullptr) {
        throw Damaged(path, 1, "it holds no 'next'");
    }
    const auto* number = next->as_integer();
    if (number == nullptr || number->get() < 0) {
        throw Damaged(path, next->source().begin.line, "'next' takes a number of 0 or more");
    }
    return static_cast<uint64_t>(number->get());
}

}  // namespace

SerialCounter::SerialCounter(std::string path, uint64_t start)
    : m_sPath(std::move(path)), m_ullStart(start) {}

uint64_t SerialCounter::Peek() const {
    return ReadNext(m_sPath, m_ullStart);
}

uint64_t SerialCounter::Reserve(uint64_t count, uint64_t step) {
    const StateLock lock(m_sPath, "tolflash", true, [](const std::string&) {});
    const uint64_t first = ReadNext(m_sPath, m_ullStart);
    const uint64_t next = first + count * step;
    if (next > static_cast<uint64_t>(INT64_MAX) || (count != 0 && (next - first) / count != step)) {
        throw InputError(m_sPath + ": the serial numbers would pass the largest the counter file holds");
    }
    try {
        hostkit::ReplacingFile file(m_sPath);
        file.Stream() << "next = " << next << '\n';
        file.Commit(hostkit::ReplacingFile::Durability::kOnDisk);
    } catch (const std::runtime_error& error) {
        throw InputError(m_sPath + ": cannot update the serial counter file: " + error.what());
    }
    return first;
}

}  // namespace tolflash
