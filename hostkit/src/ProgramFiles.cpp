#include "hostkit/ProgramFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace hostkit {
namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot load " + path + ": cannot open the file");
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::shared_ptr<const ElfProgram> ProgramFiles::Program(const std::string& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    const std::filesystem::file_time_type modified =
        error ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, error);
    const auto kept =
        std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& entry) { return entry.sPath == path; });
    if (kept != m_kept.end()) {
        if (!error && kept->ullSize == size && kept->modified == modified) {
            m_kept.splice(m_kept.begin(), m_kept, kept);
            return kept->program;
        }
        m_kept.erase(kept);
    }
    const bool settled =
        !error && modified + kSettledFileAge <= std::filesystem::file_time_type::clock::now();
    std::shared_ptr<const ElfProgram> program = Parse(path);
    if (settled) {
        m_kept.push_front({path, size, modified, program});
        if (m_kept.size() > kKeptPrograms) {
            m_kept.pop_back();
        }
    }
    return program;
}

std::shared_ptr<const ElfProgram> ProgramFiles::Parse(const std::string& path) {
    const std::vector<uint8_t> bytes = FileBytes(path);
    ++m_ullParses;
    try {
        return std::make_shared<const ElfProgram>(ParseElfProgram(bytes.data(), bytes.size()));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("cannot load " + path + ": " + error.what());
    }
}

}  // namespace hostkit
