#include "flashkit/TreeInstallation.h"

#include <boost/filesystem.hpp>

#include "common/Platform.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::InputError;

namespace {

namespace fs = boost::filesystem;

std::string TreeSeenFrom(const std::string& installDirectory) {
    return installDirectory + DirectoryPiece("..") + DirectoryPiece("..") + DirectoryPiece("tolvaric") +
           DirectoryPiece("flash");
}

bool ReadsBackAsItself(const std::string& treeDirectory) {
    boost::system::error_code error;
    return fs::equivalent(TreeSeenFrom(treeDirectory), treeDirectory, error) && !error;
}

std::string WithSeparator(const std::string& directory) {
    return !directory.empty() && directory.back() != '/' && directory.back() != kPathSeparator
               ? DirectoryPiece(directory)
               : directory;
}

}  // namespace

std::string CheckedTreeDirectory(const std::string& directory) {
    const std::string tree = WithSeparator(directory);
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(tree + DirectoryPiece("configs") + "veloBurnConfig.xml", error)) {
        throw InputError("configuration tree not found: " + tree + " has no configs" + kPathSeparator +
                         "veloBurnConfig.xml");
    }
    return tree;
}

TreeInstallation::TreeInstallation(const std::string& treeDirectory) {
    if (ReadsBackAsItself(treeDirectory)) {
        m_sInstallDirectory = treeDirectory;
        return;
    }
    boost::system::error_code error;
    const fs::path temporary =
        fs::temp_directory_path(error) / fs::unique_path("tolflash-tree-%%%%-%%%%-%%%%");
    const fs::path link = temporary / "tolvaric" / "flash";
    const fs::path install = temporary / "host" / "bin";
    if (!error) {
        fs::create_directories(link.parent_path(), error);
    }
    if (!error) {
        fs::create_directories(install, error);
    }
    if (!error) {
        fs::create_directory_symlink(fs::absolute(treeDirectory), link, error);
    }
    if (error) {
        const std::string reason = error.message();
        fs::remove_all(temporary, error);
        throw InputError("cannot make the link by which the plug-in reads the configuration tree " +
                         treeDirectory + " (" + reason + ")");
    }
    m_sTemporary = temporary.string();
    m_sInstallDirectory = DirectoryPiece(install.string());
}

std::string TreeInstallation::TreeAsThePlugInSeesIt() const {
    return TreeSeenFrom(m_sInstallDirectory);
}

TreeInstallation::~TreeInstallation() {
    if (!m_sTemporary.empty()) {
        boost::system::error_code error;
        fs::remove_all(m_sTemporary, error);
    }
}

}  // namespace flashkit
