// A file that replaces another only once it is complete: written to a temporary file beside it and renamed
// over it by Commit, so that an interruption, a full disk or a failure half-way leaves the old file as it was
// and no half-written one. The temporary file is removed when the object goes without a Commit.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace hostkit {

class ReplacingFile {
  public:
    // Opens the temporary file; throws std::runtime_error naming `path` when it cannot. `expectedSize`, when
    // known, is given to the file system at once, so that it places the whole file in one step instead of
    // at the rename (where a journalling file system may first write out what it delayed).
    explicit ReplacingFile(std::string path, uint64_t expectedSize = 0);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::ostream& Stream() { return m_stream; }
    // kOnDisk: the file's bytes and its new name have reached the disk when Commit returns (the file synced
    // before the rename, its directory after), for a file that must survive a power cut right after.
    enum class Durability { kReplaced, kOnDisk };
    // Flushes and renames the temporary file over `path`; throws std::runtime_error when the file could not
    // be written, synced or renamed (the old file is then unchanged).
    void Commit(Durability durability = Durability::kReplaced);

  private:
    std::string m_sPath;
    std::string m_sTemporary;
    std::ofstream m_stream;
    uint64_t m_ullReserved = 0;  // bytes given to the file at its start
    bool m_bCommitted = false;
};

}  // namespace hostkit
