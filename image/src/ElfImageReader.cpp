// ELF images through the project's one ELF reader. Only a 32-bit ARM file can hold a program for the chips;
// any other is refused by what it holds before its segments are looked at.
#include <elf.h>

#include <utility>

#include "hostkit/ElfProgram.h"
#include "image/ImageError.h"
#include "image/ImageReaders.h"

namespace image {
namespace {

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

// A 32-bit ARM program: not a file for another machine, and not an object file (what a compiler or
// `objcopy -I binary` makes), whose bytes lie in sections with no load address.
void CheckArmProgram(const std::string& source, const hostkit::ElfIdentity& identity) {
    if (!identity.IsArm32()) {
        throw InputError(source + ": a " + (identity.b64Bit ? "64-bit" : "32-bit") + " ELF file for " +
                         MachineName(identity.uiMachine) + ", not a 32-bit ARM image");
    }
    if (identity.bObjectFile) {
        throw InputError(source +
                         ": an ELF object file (ET_REL), not a linked program: it has nothing to load at an "
                         "address (link it, or give its bytes as a raw binary with --base)");
    }
}

}  // namespace

Image ReadElfImage(const std::string& source, ByteView bytes) {
    try {
        CheckArmProgram(source, hostkit::ReadElfIdentity(bytes.data(), bytes.size()));
        const hostkit::ElfProgram program = hostkit::ParseElfProgram(bytes.data(), bytes.size());
        Image image(source);
        image.DeclareBigEndian(program.bBigEndian);
        for (const hostkit::ElfSegment& segment : program.vSegments) {
            image.Add(segment.uiAddress, segment.vBytes.data(), segment.vBytes.size());
        }
        return image;
    } catch (const ImageError&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw InputError(source + ": " + error.what());
    }
}

}  // namespace image
