// A small configuration tree in a temporary directory, laid out as an installation carries it, for tests that
// need files the shipped tree does not have. The install directory it reports makes the base-directory rule
// find the tree itself.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "TempDirectory.h"
#include "common/Platform.h"
#include "config/XMLConfigReader.h"

namespace config_test {

class ConfigTree {
  public:
    std::string InstallDirectory() const {
        return m_directory.Path() + DirectoryPiece("tolvaric") + DirectoryPiece("flash");
    }
    std::string ConfigDirectory() const { return InstallDirectory() + DirectoryPiece("configs"); }
    std::string SchemaDirectory() const { return InstallDirectory() + DirectoryPiece("schemas"); }
    const std::string& Root() const { return m_directory.Path(); }

    // `relative` uses '/' between pieces, below configs/.
    void WriteConfig(const std::string& relative, const std::string& text) const {
        m_directory.WriteFile("tolvaric/flash/configs/" + relative, text);
    }
    void WriteFile(const std::string& relative, const std::string& text) const {
        m_directory.WriteFile(relative, text);
    }
    // Rewrites a file below configs/ with what `edit` makes of its text.
    void EditConfig(const std::string& relative, const std::function<std::string(std::string)>& edit) const {
        std::ifstream in(ConfigDirectory() + relative, std::ios::binary);
        WriteConfig(relative, edit(std::string(std::istreambuf_iterator<char>(in), {})));
    }

    // The configuration files and schemas of the shipped tree, as this tree's own.
    void CopyShippedTree() const {
        std::filesystem::create_directories(InstallDirectory());
        for (const char* folder : {"configs", "schemas"}) {
            std::filesystem::copy(
                std::string(TOLVARIC_SHIPPED_TREE) + folder, InstallDirectory() + folder,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        }
    }

    // A reader of this tree that has parsed `file` without a schema.
    std::unique_ptr<XMLConfigReader> ReaderOf(const std::string& file) const {
        auto reader = std::make_unique<XMLConfigReader>(SchemaDirectory(), ConfigDirectory());
        reader->ParseFile(file, "");
        return reader;
    }

    // A reader that has parsed `xml`, written as device.xml.
    std::unique_ptr<XMLConfigReader> ReaderFor(const std::string& xml) const {
        WriteConfig("device.xml", xml);
        return ReaderOf("device.xml");
    }

  private:
    test_support::TempDirectory m_directory;
};

}  // namespace config_test
