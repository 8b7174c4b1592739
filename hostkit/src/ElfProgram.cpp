#include "hostkit/ElfProgram.h"

#include <gelf.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace hostkit {
namespace {

constexpr uint64_t kAddressLimit = uint64_t{1} << 32;

// A copy of the program's bytes (libelf may convert what it reads in place) and libelf's view of them.
class ElfImage {
  public:
    ElfImage(const void* image, size_t size)
        : m_vImage(static_cast<const char*>(image), static_cast<const char*>(image) + size) {
        if (elf_version(EV_CURRENT) == EV_NONE) {
            throw std::runtime_error("libelf is out of date");
        }
        m_pElf = elf_memory(m_vImage.data(), m_vImage.size());
        if (m_pElf == nullptr || elf_kind(m_pElf) != ELF_K_ELF ||
            gelf_getehdr(m_pElf, &m_header) == nullptr) {
            elf_end(m_pElf);
            throw std::runtime_error("not an ELF file");
        }
    }
    ~ElfImage() { elf_end(m_pElf); }
    ElfImage(const ElfImage&) = delete;
    ElfImage& operator=(const ElfImage&) = delete;

    Elf* Handle() const { return m_pElf; }
    const std::vector<char>& Bytes() const { return m_vImage; }
    const GElf_Ehdr& Header() const { return m_header; }

  private:
    std::vector<char> m_vImage;
    Elf* m_pElf = nullptr;
    GElf_Ehdr m_header{};
};

ElfIdentity Identity(const GElf_Ehdr& header) {
    ElfIdentity identity;
    identity.b64Bit = header.e_ident[EI_CLASS] == ELFCLASS64;
    identity.bBigEndian = header.e_ident[EI_DATA] == ELFDATA2MSB;
    identity.uiMachine = header.e_machine;
    identity.bObjectFile = header.e_type == ET_REL;
    return identity;
}

// The segment of a loadable program header; raises unless it lies inside the file and the address space.
ElfSegment Segment(const GElf_Phdr& header, const std::vector<char>& image) {
    if (header.p_offset > image.size() || header.p_filesz > image.size() - header.p_offset) {
        throw std::runtime_error("a segment lies outside the file");
    }
    if (header.p_filesz > header.p_memsz) {
        throw std::runtime_error("a segment has more bytes in the file than in memory");
    }
    // The file bytes must fit the address space; a memory size beyond it is the loader's to refuse.
    if (header.p_paddr >= kAddressLimit || header.p_filesz > kAddressLimit - header.p_paddr) {
        throw std::runtime_error("a segment runs past the 32-bit address space");
    }
    ElfSegment segment;
    segment.uiAddress = static_cast<uint32_t>(header.p_paddr);
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(header.p_offset);
    segment.vBytes.assign(begin, begin + static_cast<std::ptrdiff_t>(header.p_filesz));
    segment.uiMemorySize =
        static_cast<uint32_t>(std::min<uint64_t>(header.p_memsz, kAddressLimit - header.p_paddr));
    return segment;
}

// Program header `index`. libelf reads the program headers as one table and gives none of them when the
// table does not fit in the file.
GElf_Phdr ProgramHeader(Elf* elf, size_t index) {
    GElf_Phdr header;
    if (gelf_getphdr(elf, static_cast<int>(index), &header) == nullptr) {
        throw std::runtime_error("the program headers lie outside the file");
    }
    return header;
}

void ReadSegments(Elf* elf, const GElf_Ehdr& fileHeader, const std::vector<char>& image,
                  ElfProgram& program) {
    size_t count = 0;
    if (elf_getphdrnum(elf, &count) != 0) {
        throw std::runtime_error("no program headers");
    }
    // elf_getphdrnum counts only the headers that fit in the file, none for a file cut inside the first one:
    // the first is read whenever the file header declares any, so that a table cut short is refused.
    if (count == 0 && fileHeader.e_phoff != 0 && fileHeader.e_phnum != 0) {
        ProgramHeader(elf, 0);
    }
    for (size_t i = 0; i < count; ++i) {
        const GElf_Phdr header = ProgramHeader(elf, i);
        if (header.p_type == PT_LOAD && header.p_memsz != 0) {
            program.vSegments.push_back(Segment(header, image));
        }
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

bool ElfIdentity::IsArm32() const {
    return !b64Bit && uiMachine == EM_ARM;
}

ElfIdentity ReadElfIdentity(const void* image, size_t size) {
    const ElfImage elf(image, size);
    return Identity(elf.Header());
}

ElfProgram ParseElfProgram(const void* image, size_t size) {
    const ElfImage elf(image, size);
    if (!Identity(elf.Header()).IsArm32()) {
        throw std::runtime_error("not a 32-bit ARM program");
    }
    const GElf_Ehdr& header = elf.Header();
    ElfProgram program;
    program.bBigEndian = header.e_ident[EI_DATA] == ELFDATA2MSB;
    program.uiEntry = static_cast<uint32_t>(header.e_entry) & ~1u;
    program.bThumbEntry = (header.e_entry & 1u) != 0;
    ReadSegments(elf.Handle(), header, elf.Bytes(), program);
    ReadSymbols(elf.Handle(), program);
    return program;
}

std::string ReadElfBuildId(const void* image, size_t size) {
    try {
        const ElfImage elf(image, size);
        for (Elf_Scn* section = elf_nextscn(elf.Handle(), nullptr); section != nullptr;
             section = elf_nextscn(elf.Handle(), section)) {
            GElf_Shdr header;
            Elf_Data* data = nullptr;
            if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_NOTE ||
                (data = elf_getdata(section, nullptr)) == nullptr) {
                continue;
            }
            GElf_Nhdr note;
            size_t nameAt = 0;
            size_t descriptorAt = 0;
            for (size_t at = 0; (at = gelf_getnote(data, at, &note, &nameAt, &descriptorAt)) != 0;) {
                if (note.n_type != NT_GNU_BUILD_ID) {
                    continue;
                }
                std::string id;
                const auto* bytes = static_cast<const unsigned char*>(data->d_buf) + descriptorAt;
                for (size_t i = 0; i < note.n_descsz; ++i) {
                    static const char kDigits[] = "0123456789abcdef";
                    id += kDigits[bytes[i] >> 4];
                    id += kDigits[bytes[i] & 0xF];
                }
                return id;
            }
        }
    } catch (const std::runtime_error&) {
        // Not an ELF file: no build id.
    }
    return "";
}

}  // namespace hostkit
