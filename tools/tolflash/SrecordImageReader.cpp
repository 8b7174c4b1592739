// Intel HEX and Motorola S-record images through libsrecord. The library reports a parse error through its
// quit handler, which must not return; ours turns the report into an input error.
#include <srecord/input/file/intel.h>
#include <srecord/quit.h>
#include <srecord/record.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>

#include "ImageReaders.h"
#include "SrecordMotorola.h"
#include "ToolError.h"

namespace tolflash {
namespace {

class ThrowingQuit : public srecord::quit {
  public:
    void message_v(const char* format, va_list args) override {
        char text[1024];
        std::vsnprintf(text, sizeof text, format, args);
        m_sLastMessage = text;
    }
    [[noreturn]] void exit(int) override { throw InputError(m_sLastMessage); }

  private:
    std::string m_sLastMessage;
};

Image ReadRecords(const std::string& path, srecord::input_file::pointer (*create)(const std::string&)) {
    if (!std::ifstream(path)) {
        throw InputError(path + ": cannot open the file");
    }
    ThrowingQuit quit;
    srecord::input_file::pointer input = create(path);
    input->set_quit(quit);
    Image image(path);
    srecord::record record;
    while (input->read(record)) {
        if (record.get_type() == srecord::record::type_data) {
            image.Add(record.get_address(), record.get_data(), record.get_length());
        }
    }
    return image;
}

}  // namespace

Image ReadIntelHexImage(const std::string& path) {
    return ReadRecords(path, &srecord::input_file_intel::create);
}

Image ReadSrecordImage(const std::string& path) {
    return ReadRecords(path, &srecord::input_file_motorola::create);
}

}  // namespace tolflash
