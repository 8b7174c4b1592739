/*
 * Creates a uniquely named directory, writes test files below it and deletes the whole tree at
 * destruction.
 */
#include "TempDirectory.h"

#include <boost/filesystem.hpp>
#include <fstream>
#include <stdexcept>

namespace test_support {

namespace fs = boost::filesystem;

TempDirectory::TempDirectory() {
    // Each % becomes a random hexadecimal digit, which keeps concurrent tests apart.
    const fs::path path = fs::temp_directory_path() / fs::unique_path("tolvaric-test-%%%%-%%%%-%%%%");
    fs::create_directories(path);
    m_sPath = path.string() + static_cast<char>(fs::path::preferred_separator);
}

TempDirectory::~TempDirectory() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    boost::system::error_code ignored;
    fs::remove_all(m_sPath, ignored);
}

void TempDirectory::MakeDirectory(const std::string& relativePath) const {
    fs::create_directories(fs::path(m_sPath) / fs::path(relativePath).make_preferred());
}

void TempDirectory::WriteFile(const std::string& relativePath, const std::string& text) const {
    const fs::path file = fs::path(m_sPath) / fs::path(relativePath).make_preferred();
    fs::create_directories(file.parent_path());
    std::ofstream out(file.string(), std::ios::binary);
    out << text;
    // Catches a failed open too, since the stream stays in its failed state.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace test_support
