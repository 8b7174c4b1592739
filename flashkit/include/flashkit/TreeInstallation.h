// The installation directory a host reports from GetInstallDirectory so that the plug-in reads exactly the
// chosen configuration tree: the plug-in looks for the tree at that directory + "../../tolvaric/flash/" (and
// falls back to an older layout). A tree whose own place answers that way is reported as it is; any other
// (a copy under another name, say) gets a private temporary directory whose "tolvaric/flash" is a link to the
// tree, with the reported directory two levels below it.
#pragma once

#include <string>

namespace flashkit {

// `directory` with a separator at its end; throws an input error when it holds no configs/veloBurnConfig.xml.
std::string CheckedTreeDirectory(const std::string& directory);

class TreeInstallation {
  public:
    // `treeDirectory` ends in a separator. Throws an input error when the link cannot be made.
    explicit TreeInstallation(const std::string& treeDirectory);
    ~TreeInstallation();
    TreeInstallation(const TreeInstallation&) = delete;
    TreeInstallation& operator=(const TreeInstallation&) = delete;

    // Ends in a separator.
    const std::string& InstallDirectory() const { return m_sInstallDirectory; }
    // The tree as the plug-in names it in its texts (through the link, when there is one).
    std::string TreeAsThePlugInSeesIt() const;

  private:
    std::string m_sInstallDirectory;
    std::string m_sTemporary;  // removed with the object; empty when the tree is reported as it is
};

}  // namespace flashkit
