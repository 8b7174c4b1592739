// An output file of the tools, written whole where it can be. A regular file, or one that does not exist yet,
// is replaced only once it is complete: written to a temporary file beside it and renamed over it by Commit,
// so that an interruption, a full disk or a failure half-way leaves the old file as it was and no
// half-written one (the temporary file is removed when the object goes without a Commit). A symbolic link is
// written through: the file it leads to is replaced, or made where the link dangles, and the link stays.
// Nothing else is ever replaced: a FIFO or a device is written in place as the bytes come, and so is
// standard output (kStandardOutput, or a path to the file standard output writes to, such as /dev/stdout);
// a directory is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace hostkit {

class DescriptorBuffer;

struct StandardOutputTag {};
constexpr StandardOutputTag kStandardOutput{};

// The name a command line gives standard output as an output file.
constexpr const char* kStandardOutputName = "-";

// Whether `path` is `kStandardOutputName` or names the very file this process's standard output writes to
// (/dev/stdout, or the file the shell redirected it to).
bool IsStandardOutput(const std::string& path);

class ReplacingFile {
  public:
    // Opens the temporary file or the output itself; throws std::runtime_error naming `path` when it cannot
    // (a directory, a FIFO that no process reads, a directory that does not exist). `expectedSize`, when
    // known, is given to the file system at once for a replaced file, so that it places the whole file in
    // one step instead of at the rename (where a journalling file system may first write out what it
    // delayed).
    explicit ReplacingFile(std::string path, uint64_t expectedSize = 0);
    explicit ReplacingFile(StandardOutputTag);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::ostream& Stream() { return *m_pStream; }
    // Whether the bytes go to this process's standard output, where nothing else should go between them.
    bool WritesStandardOutput() const { return m_way == Way::kStandardOutput; }
    // kOnDisk: for a replaced file, the file's bytes and its new name have reached the disk when Commit
    // returns (the file synced before the rename, its directory after), for a file that must survive a power
    // cut right after.
    enum class Durability { kReplaced, kOnDisk };
    // Flushes; a replaced file is renamed over its old one. Throws std::runtime_error when the file could not
    // be written, synced or renamed (a replaced file's old contents are then unchanged).
    void Commit(Durability durability = Durability::kReplaced);

  private:
    enum class Way { kReplaced, kInPlace, kStandardOutput };

    void OpenReplacement(uint64_t expectedSize);
    void OpenInPlace(std::filesystem::file_type type);
    void CommitReplacement(Durability durability);

    std::string m_sPath;  // as given, for messages
    Way m_way = Way::kReplaced;
    std::ostream* m_pStream = nullptr;
    // A replaced file: the file the rename replaces (where the links lead) and the temporary file beside it.
    std::string m_sTarget;
    std::string m_sTemporary;
    std::ofstream m_file;
    uint64_t m_ullReserved = 0;  // bytes given to the temporary file at its start
    bool m_bCommitted = false;
    // Written in place: the output's own descriptor and the stream over it.
    std::unique_ptr<DescriptorBuffer> m_pInPlaceBuffer;
    std::unique_ptr<std::ostream> m_pInPlaceStream;
};

}  // namespace hostkit
