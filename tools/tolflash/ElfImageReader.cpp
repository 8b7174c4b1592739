// ELF images through libelf, read from memory. Only a 32-bit ARM file can hold a program for the chips; any
// other is refused by what it holds before its segments are looked at.
#include <gelf.h>
#include <libelf.h>

#include <memory>
#include <utility>

#include "ImageReaders.h"
#include "ToolError.h"

namespace tolflash {
namespace {

ToolError ElfError(const std::string& source, const std::string& what) {
    return InputError(source + ": " + what + " (" + elf_errmsg(-1) + ")");
}

// The common machines by name, any other by its number alone.
std::string MachineName(unsigned machine) {
    static const std::pair<unsigned, const char*> names[] = {
        {EM_386, "x86"},          {EM_68K, "68000"},     {EM_MIPS, "MIPS"},       {EM_PPC, "PowerPC"},
        {EM_PPC64, "PowerPC64"},  {EM_S390, "S/390"},    {EM_ARM, "ARM"},         {EM_SH, "SuperH"},
        {EM_SPARCV9, "SPARC V9"}, {EM_IA_64, "IA-64"},   {EM_X86_64, "x86-64"},   {EM_AVR, "AVR"},
        {EM_MSP430, "MSP430"},    {EM_XTENSA, "Xtensa"}, {EM_AARCH64, "AArch64"}, {EM_RISCV, "RISC-V"}};
    const std::string number = "machine " + std::to_string(machine);
    for (const auto& [code, name] : names) {
        if (code == machine) {
            return std::string(name) + " (" + number + ")";
        }
    }
    return number;
}

GElf_Ehdr ReadHeader(const std::string& source, Elf* elf) {
    GElf_Ehdr header;
    if (gelf_getehdr(elf, &header) == nullptr) {
        throw ElfError(source, "cannot read the ELF header");
    }
    return header;
}

void CheckArm32(const std::string& source, const GElf_Ehdr& header) {
    const unsigned char fileClass = header.e_ident[EI_CLASS];
    if (fileClass != ELFCLASS32 || header.e_machine != EM_ARM) {
        const char* bits = fileClass == ELFCLASS64 ? "64-bit" : "32-bit";
        throw InputError(source + ": a " + bits + " ELF file for " + MachineName(header.e_machine) +
                         ", not a 32-bit ARM image");
    }
}

}  // namespace

Image ReadElfImage(const std::string& source, const std::vector<uint8_t>& bytes) {
    if (elf_version(EV_CURRENT) == EV_NONE) {
        throw ElfError(source, "libelf cannot be initialised");
    }
    // libelf may convert what it reads in place, so it gets a copy of its own.
    std::vector<char> copy(bytes.begin(), bytes.end());
    std::unique_ptr<Elf, int (*)(Elf*)> elf(elf_memory(copy.data(), copy.size()), elf_end);
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF) {
        throw ElfError(source, "not an ELF file");
    }
    const GElf_Ehdr fileHeader = ReadHeader(source, elf.get());
    CheckArm32(source, fileHeader);
    Image image(source);
    // ELFDATA2MSB declares big-endian data, BE8 included (only its code is little-endian).
    image.DeclareBigEndian(fileHeader.e_ident[EI_DATA] == ELFDATA2MSB);
    size_t headerCount = 0;
    if (elf_getphdrnum(elf.get(), &headerCount) != 0) {
        throw ElfError(source, "cannot read the program headers");
    }
    for (size_t index = 0; index < headerCount; ++index) {
        GElf_Phdr header;
        if (gelf_getphdr(elf.get(), static_cast<int>(index), &header) == nullptr) {
            throw ElfError(source, "cannot read program header " + std::to_string(index));
        }
        if (header.p_type != PT_LOAD || header.p_filesz == 0) {
            continue;
        }
        if (header.p_offset > bytes.size() || header.p_filesz > bytes.size() - header.p_offset) {
            throw InputError(source + ": program header " + std::to_string(index) +
                             " lies beyond the end of the file");
        }
        image.Add(header.p_paddr, bytes.data() + header.p_offset, header.p_filesz);
    }
    return image;
}

}  // namespace tolflash
