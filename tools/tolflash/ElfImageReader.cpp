// ELF images through libelf, read from memory so that no platform file descriptor is needed.
#include <gelf.h>
#include <libelf.h>

#include <memory>

#include "FileBytes.h"
#include "ImageReaders.h"
#include "ToolError.h"

namespace tolflash {
namespace {

ToolError ElfError(const std::string& path, const std::string& what) {
    return InputError(path + ": " + what + " (" + elf_errmsg(-1) + ")");
}

}  // namespace

Image ReadElfImage(const std::string& path) {
    std::vector<char> bytes = ReadFileBytes(path);
    if (elf_version(EV_CURRENT) == EV_NONE) {
        throw ElfError(path, "libelf cannot be initialised");
    }
    std::unique_ptr<Elf, int (*)(Elf*)> elf(elf_memory(bytes.data(), bytes.size()), elf_end);
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF) {
        throw ElfError(path, "not an ELF file");
    }
    size_t headerCount = 0;
    if (elf_getphdrnum(elf.get(), &headerCount) != 0) {
        throw ElfError(path, "cannot read the program headers");
    }
    Image image(path);
    for (size_t index = 0; index < headerCount; ++index) {
        GElf_Phdr header;
        if (gelf_getphdr(elf.get(), static_cast<int>(index), &header) == nullptr) {
            throw ElfError(path, "cannot read program header " + std::to_string(index));
        }
        if (header.p_type != PT_LOAD || header.p_filesz == 0) {
            continue;
        }
        if (header.p_offset > bytes.size() || header.p_filesz > bytes.size() - header.p_offset) {
            throw InputError(path + ": program header " + std::to_string(index) +
                             " lies beyond the end of the file");
        }
        image.Add(header.p_paddr, reinterpret_cast<const uint8_t*>(bytes.data()) + header.p_offset,
                  header.p_filesz);
    }
    return image;
}

}  // namespace tolflash
