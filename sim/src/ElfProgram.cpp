#include "sim/ElfProgram.h"

#include <gelf.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace sim {
namespace {

// The file's bytes and libelf's view of them.
class ElfFile {
  public:
    explicit ElfFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            throw std::runtime_error("cannot open the file");
        }
        m_vImage.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        m_pElf = elf_memory(m_vImage.data(), m_vImage.size());
        if (m_pElf == nullptr || elf_kind(m_pElf) != ELF_K_ELF) {
            elf_end(m_pElf);
            throw std::runtime_error("not an ELF file");
        }
    }
    ~ElfFile() { elf_end(m_pElf); }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    Elf* Handle() const { return m_pElf; }
    const std::vector<char>& Image() const { return m_vImage; }

  private:
    std::vector<char> m_vImage;
    Elf* m_pElf = nullptr;
};

void ReadSegments(Elf* elf, const std::vector<char>& image, ElfProgram& program) {
    size_t count = 0;
    if (elf_getphdrnum(elf, &count) != 0) {
        throw std::runtime_error("no program headers");
    }
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr header;
        if (gelf_getphdr(elf, static_cast<int>(i), &header) == nullptr || header.p_type != PT_LOAD ||
            header.p_memsz == 0) {
            continue;
        }
        if (header.p_offset + header.p_filesz > image.size() || header.p_filesz > header.p_memsz) {
            throw std::runtime_error("a segment lies outside the file");
        }
        ElfSegment segment;
        segment.uiAddress = static_cast<uint32_t>(header.p_paddr);
        segment.vBytes.assign(image.begin() + header.p_offset,
                              image.begin() + header.p_offset + header.p_filesz);
        segment.vBytes.resize(header.p_memsz, 0);
        program.vSegments.push_back(std::move(segment));
    }
}

void ReadSymbols(Elf* elf, ElfProgram& program) {
    for (Elf_Scn* section = elf_nextscn(elf, nullptr); section != nullptr;
         section = elf_nextscn(elf, section)) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_SYMTAB) {
            continue;
        }
        Elf_Data* data = elf_getdata(section, nullptr);
        const size_t count = header.sh_entsize != 0 ? header.sh_size / header.sh_entsize : 0;
        for (size_t i = 0; data != nullptr && i < count; ++i) {
            GElf_Sym symbol;
            if (gelf_getsym(data, static_cast<int>(i), &symbol) == nullptr) {
                continue;
            }
            const char* name = elf_strptr(elf, header.sh_link, symbol.st_name);
            const int type = GELF_ST_TYPE(symbol.st_info);
            // Skip unnamed, section and file symbols and the ARM mapping symbols ($a, $t, $d).
            if (name == nullptr || *name == '\0' || *name == '$' || type == STT_SECTION || type == STT_FILE) {
                continue;
            }
            program.symbols[name] = type == STT_FUNC ? symbol.st_value & ~uint64_t{1} : symbol.st_value;
        }
    }
}

}  // namespace

ElfProgram LoadElfProgram(const std::string& path) {
    try {
        if (elf_version(EV_CURRENT) == EV_NONE) {
            throw std::runtime_error("libelf is out of date");
        }
        const ElfFile file(path);
        GElf_Ehdr header;
        if (gelf_getehdr(file.Handle(), &header) == nullptr || header.e_machine != EM_ARM ||
            header.e_ident[EI_CLASS] != ELFCLASS32) {
            throw std::runtime_error("not a 32-bit ARM program");
        }
        ElfProgram program;
        program.bBigEndian = header.e_ident[EI_DATA] == ELFDATA2MSB;
        program.uiEntry = static_cast<uint32_t>(header.e_entry) & ~1u;
        ReadSegments(file.Handle(), file.Image(), program);
        ReadSymbols(file.Handle(), program);
        return program;
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("cannot load " + path + ": " + error.what());
    }
}

}  // namespace sim
