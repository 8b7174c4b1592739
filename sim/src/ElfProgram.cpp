/*
 * Turns the bytes of a 32-bit ARM ELF program into an ElfProgram: byte order, entry point,
 * loadable segments and symbol addresses. LoadElfProgram reads a file and hands its bytes to
 * ParseElfProgram, which opens them through ElfImage, checks the header, then lets ReadSegments
 * and ReadSymbols fill the result. Rejected input is reported as std::runtime_error. Segment bytes
 * are copied out, because the image is released when parsing returns.
 */
#include "sim/ElfProgram.h"

#include <gelf.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace sim {
namespace {

constexpr uint64_t kAddressLimit = uint64_t{1} << 32;

// A copy of the program's bytes and libelf's view of them.
class ElfImage {
  public:
    ElfImage(const void* image, size_t size)
        : m_vImage(static_cast<const char*>(image), static_cast<const char*>(image) + size) {
        m_pElf = elf_memory(m_vImage.data(), m_vImage.size());
        if (m_pElf == nullptr || elf_kind(m_pElf) != ELF_K_ELF) {
            // The destructor does not run when a constructor throws, so the handle is closed here;
            // elf_end accepts null.
            elf_end(m_pElf);
            throw std::runtime_error("not an ELF file");
        }
    }
    ~ElfImage() { elf_end(m_pElf); }
    ElfImage(const ElfImage&) = delete;
    ElfImage& operator=(const ElfImage&) = delete;

    Elf* Handle() const { return m_pElf; }
    const std::vector<char>& Bytes() const { return m_vImage; }

  private:
    // libelf reads from this buffer, so it must stay in place until elf_end; the destructor body
    // runs before the members are destroyed.
    std::vector<char> m_vImage;
    Elf* m_pElf = nullptr;
};

// The segment of a loadable program header; raises unless it lies inside the file and the address space.
ElfSegment Segment(const GElf_Phdr& header, const std::vector<char>& image) {
    // Subtracting after the first test avoids a sum that could wrap: in a 1000-byte file, offset
    // 900 with 200 bytes fails because 200 > 100.
    if (header.p_offset > image.size() || header.p_filesz > image.size() - header.p_offset) {
        throw std::runtime_error("a segment lies outside the file");
    }
    if (header.p_filesz > header.p_memsz) {
        throw std::runtime_error("a segment has more bytes in the file than in memory");
    }
    // A segment may end exactly at the limit: 0x1000 bytes at 0xFFFFF000 pass, 0x1001 do not.
    if (header.p_paddr >= kAddressLimit || header.p_memsz > kAddressLimit - header.p_paddr) {
        throw std::runtime_error("a segment runs past the 32-bit address space");
    }
    ElfSegment segment;
    // p_paddr is where the bytes are loaded, which can differ from the run address in p_vaddr.
    segment.uiAddress = static_cast<uint32_t>(header.p_paddr);
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(header.p_offset);
    segment.vBytes.assign(begin, begin + static_cast<std::ptrdiff_t>(header.p_filesz));
    // May exceed the size of vBytes, as for zero-initialised data; the remainder is not filled in
    // here.
    segment.uiMemorySize = static_cast<uint32_t>(header.p_memsz);
    return segment;
}

void ReadSegments(Elf* elf, const std::vector<char>& image, ElfProgram& program) {
    size_t count = 0;
    if (elf_getphdrnum(elf, &count) != 0) {
        throw std::runtime_error("no program headers");
    }
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr header;
        if (gelf_getphdr(elf, static_cast<int>(i), &header) != nullptr && header.p_type == PT_LOAD &&
            header.p_memsz != 0) {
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
        // A zero entry size would divide by zero; such a table counts as empty.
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
            // Bit 0 of a function's value marks Thumb code and is not part of the address: 0x8001
            // is stored as 0x8000. A name met again replaces the earlier value.
            program.symbols[name] = type == STT_FUNC ? symbol.st_value & ~uint64_t{1} : symbol.st_value;
        }
    }
}

}  // namespace

ElfProgram ParseElfProgram(const void* image, size_t size) {
    // libelf requires this call before its other functions.
    if (elf_version(EV_CURRENT) == EV_NONE) {
        throw std::runtime_error("libelf is out of date");
    }
    const ElfImage elf(image, size);
    GElf_Ehdr header;
    if (gelf_getehdr(elf.Handle(), &header) == nullptr || header.e_machine != EM_ARM ||
        header.e_ident[EI_CLASS] != ELFCLASS32) {
        throw std::runtime_error("not a 32-bit ARM program");
    }
    ElfProgram program;
    program.bBigEndian = header.e_ident[EI_DATA] == ELFDATA2MSB;
    program.uiEntry = static_cast<uint32_t>(header.e_entry) & ~1u;
    ReadSegments(elf.Handle(), elf.Bytes(), program);
    ReadSymbols(elf.Handle(), program);
    return program;
}

ElfProgram LoadElfProgram(const std::string& path) {
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            throw std::runtime_error("cannot open the file");
        }
        const std::vector<char> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        return ParseElfProgram(image.data(), image.size());
    } catch (const std::runtime_error& error) {
        // Adds the path to the message; exceptions of other types pass through unchanged.
        throw std::runtime_error("cannot load " + path + ": " + error.what());
    }
}

}  // namespace sim
