// The Motorola S-record reader of libsrecord. Debian's libsrecord-dev ships the reader in the library but not
// its header; without the header we declare the one entry point we call, with the library's signature.
#pragma once

#if __has_include(<srecord/input/file/motorola.h>)
#include <srecord/input/file/motorola.h>
#else
#include <srecord/input/file.h>

namespace srecord {
class input_file_motorola : public input_file {
  public:
    static pointer create(const std::string& file_name);
};
}  // namespace srecord
#endif
