// A fresh directory below the system's temporary directory, removed with everything in it at destruction.
#pragma once

#include <string>

namespace test_support {

class TempDirectory {
  public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // The directory's path, ending in the platform's separator.
    const std::string& Path() const { return m_sPath; }
    // Writes `text` to the file at `relativePath` (with '/' between pieces), making directories as needed.
    void WriteFile(const std::string& relativePath, const std::string& text) const;
    void MakeDirectory(const std::string& relativePath) const;

  private:
    std::string m_sPath;
};

}  // namespace test_support
