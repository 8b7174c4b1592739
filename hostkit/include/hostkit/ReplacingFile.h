// A file that replaces another only once it is complete: written to a temporary file beside it and renamed
// over it by Commit, so that an interruption, a full disk or a failure half-way leaves the old file as it was
// and no half-written one. The temporary file is removed when the object goes without a Commit.
#pragma once

#include <fstream>
#include <string>

namespace hostkit {

class ReplacingFile {
  public:
    // Opens the temporary file; throws std::runtime_error naming `path` when it cannot.
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::ostream& Stream() { return m_stream; }
    // Flushes and renames the temporary file over `path`; throws std::runtime_error when the file could not
    // be written or renamed (the old file is then unchanged).
    void Commit();

  private:
    std::string m_sPath;
    std::string m_sTemporary;
    std::ofstream m_stream;
    bool m_bCommitted = false;
};

}  // namespace hostkit
