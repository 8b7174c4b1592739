// The algorithm programs a host has read, each kept parsed for as long as its file is unchanged (the same
// path, size and modification time), so that loading one program again and again in an operation or a
// debugger session reads and parses its file once. A file modified within the last moments before it was
// read is read again at its next load: a later change in the same tick of the file system's clock would
// leave its size and time as they were.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>

#include "hostkit/ElfProgram.h"

namespace hostkit {

// How many programs are kept: the algorithms of one device description, with room to spare.
constexpr size_t kKeptPrograms = 16;
// How old a file's modification time must be when it is read for its program to be kept.
constexpr std::chrono::seconds kSettledFileAge{2};

class ProgramFiles {
  public:
    // The program in the file at `path`; raises std::runtime_error "cannot load PATH: ..." for a file that
    // cannot be read or is no ARM program.
    std::shared_ptr<const ElfProgram> Program(const std::string& path);
    // Files read and parsed so far.
    uint64_t Parses() const { return m_ullParses; }

  private:
    struct Kept {
        std::string sPath;
        uintmax_t ullSize;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const ElfProgram> program;
    };

    std::shared_ptr<const ElfProgram> Parse(const std::string& path);

    std::list<Kept> m_kept;  // the most recently used first
    uint64_t m_ullParses = 0;
};

}  // namespace hostkit
