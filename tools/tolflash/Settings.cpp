#include "Settings.h"

#include "tolvaric/PropertyNames.h"

namespace tolflash {
namespace {

// Sets every bit, including those no command uses yet. A new command therefore falls into this
// mask and into the two below that are made by taking commands away, unless it is excluded there;
// the masks put together from single commands have to be extended by hand.
constexpr unsigned kEveryCommand = ~0u;
// Every command that opens a target for its run: all but list and gdb-proxy, which opens one board for each
// GDB that comes.
constexpr unsigned kTargetCommands = kEveryCommand & ~kListCommand & ~kGdbProxyCommand;
// The commands that work on a board behind a GDB server.
constexpr unsigned kBoardCommands = kTargetCommands | kGdbProxyCommand;
// The commands that read an image, and so take its format, load address and block size.
constexpr unsigned kLoadCommands = kProgramCommand | kVerifyCommand;
// The commands that measure the flash cells; compare takes the same clock, wait state and report
// settings as profile.
constexpr unsigned kProfilingCommands = kProfileCommand | kCompareCommand;
// Leaves out info, read and reset. A setting that one of them also takes adds the bit in its own
// row, as reset-on-connect does for info and crystal for gdb-proxy.
constexpr unsigned kFlashCommands = kLoadCommands | kEraseCommand | kBlankCheckCommand | kProfilingCommands;

const char* GdbTimeoutHelp() {
    static const std::string help =
        std::string("how long to wait for the GDB server's answer (default 5); a run may take ") +
        tolvaric::kFlashTimeoutValue;
    return help.c_str();
}

}  // namespace

const std::vector<CommandSpec>& CommandSpecs() {
    static const std::vector<CommandSpec> commands = {
        {"info", kInfoCommand,
         "identify the device and show its flash banks, sectors, OTP and correction areas"},
        {"program", kProgramCommand,
         "erase as needed, program and verify an image (ELF, Intel HEX, S-record, raw binary)"},
        {"verify", kVerifyCommand, "compare the flash with an image without changing it"},
        {"erase", kEraseCommand, "erase the selected sectors (default: all) or the sectors the ranges touch"},
        {"blank-check", kBlankCheckCommand,
         "check that the flash (or the given sectors or ranges) is erased"},
        {"profile", kProfileCommand,
         "measure the flash cells of the selected sectors (default: all) and write a report"},
        {"compare", kCompareCommand,
         "profile twice and compare the two measurements against the configured limits"},
        {"read", kReadCommand, "read target memory into a file"},
        {"reset", kResetCommand,
         "reset the target and leave it halted (--reset run: running; a simulated chip's core stays halted)"},
        {"list", kListCommand,
         "list the shipped simulated chips and the device descriptions of the configuration tree"},
        {"gdb-proxy", kGdbProxyCommand,
         "stand between GDB and the board's GDB server (--gdb) so that GDB's load programs the flash "
         "through the plug-in"},
    };
    return commands;
}

// The name must match in full and in case, so "prog" finds nothing. The 0 for an unknown name has
// no bit in common with any mask, so no setting would count as allowed for it.
unsigned CommandBitOf(const std::string& command) {
    for (const CommandSpec& spec : CommandSpecs()) {
        // The std::string on the left makes this a comparison of the characters, not of two
        // pointers.
        if (command == spec.pName) {
            return spec.bit;
        }
    }
    return 0;
}

const std::vector<SettingSpec>& SettingSpecs() {
    static const std::vector<SettingSpec> specs = {
        {"chip", SettingKind::kValue, "NAME", "simulated chip name, or a chip file (.toml)", kTargetCommands},
        {"state", SettingKind::kValue, "FILE", "state file that keeps the chip's flash between runs",
         kTargetCommands},
        {"fresh", SettingKind::kFlag, "", "start from erased flash instead of the saved state",
         kTargetCommands},
        {"wait", SettingKind::kFlag, "", "wait while another run (tolflash or tolsim) uses the state file",
         kTargetCommands},
        {"gdb", SettingKind::kValue, "HOST:PORT",
         "work on the board behind this GDB server instead of a simulated chip", kBoardCommands},
        {"gdb-server", SettingKind::kValue, "openocd|jlink|pyocd|bmp|qemu|generic",
         "the kind of GDB server (reset command, register byte order, fault catching); default generic",
         kBoardCommands},
        {"gdb-breakpoints", SettingKind::kValue, "sw|hw",
         "software or hardware breakpoints (default: hw where the server offers them, else sw)",
         kBoardCommands},
        {"gdb-timeout", SettingKind::kValue, "SECONDS", GdbTimeoutHelp(), kBoardCommands},
        {"packet-timeout", SettingKind::kValue, "SECONDS",
         "drop a GDB that began a packet and sent nothing more for this long (default 10); one idle between "
         "packets stays",
         kGdbProxyCommand},
        {"core", SettingKind::kValue, "r4be|r4le|m3",
         "the board's core (default: told by the GDB server's target description and the CPSR)",
         kBoardCommands},
        {"trace", SettingKind::kValue, "FILE", "append the plug-in's trace lines to FILE", kTargetCommands},
        {"plugin", SettingKind::kValue, "FILE", "plug-in library to load", kBoardCommands},
        {"tree", SettingKind::kValue, "DIR", "configuration tree directory (the one holding configs/)",
         kEveryCommand},
        {"quiet", SettingKind::kFlag, "", "print nothing but errors", kEveryCommand},
        {"json", SettingKind::kFlag, "", "print one JSON result on standard output, nothing else",
         kEveryCommand & ~kGdbProxyCommand},
        {"erase-selection", SettingKind::kValue, "necessary|selected",
         "erase only the sectors the load touches (the default), or the selected sectors", kProgramCommand},
        {"sectors", SettingKind::kList, "LIST",
         "selected sectors: all, BANK:*, BANK:SECTOR, BANK:FIRST-LAST or BANK:OTP (blank-check), separated "
         "by commas",
         kProgramCommand | kEraseCommand | kBlankCheckCommand | kProfilingCommands},
        {"verify-setting", SettingKind::kValue, "fast|full|none",
         "verify by signature (fast, the default), against a copy in target RAM (full), or, when "
         "programming, not "
         "at all (none)",
         kLoadCommands | kGdbProxyCommand},
        {"blank-check", SettingKind::kFlag, "", "blank-check each piece before programming it",
         kProgramCommand},
        {"verify-only", SettingKind::kFlag, "", "program nothing, only verify (as the verify command)",
         kProgramCommand},
        {"reset", SettingKind::kValue, "run|halt|none",
         "after programming, reset the target and leave it halted or running (default: none on the simulated "
         "chip, whose core stays halted either way; halt behind a GDB server, with the server's reset "
         "command)",
         kProgramCommand | kResetCommand},
        {"layout-svg", SettingKind::kValue, "FILE",
         "write the flash map as an SVG picture, each sector coloured by what the run did to it",
         kProgramCommand | kEraseCommand | kInfoCommand},
        {"dry-run", SettingKind::kFlag, "",
         "show per bank the sectors that would be erased and the bytes and blocks that would be written (or "
         "the "
         "ranges blank-checked), and change nothing",
         kProgramCommand | kEraseCommand | kBlankCheckCommand},
        {"keep-unwritten", SettingKind::kFlag, "",
         "read the bytes of each touched sector that the image does not cover and program them back with it, "
         "so that the rest of the sector survives its erase (default off)",
         kProgramCommand},
        {"skip-unchanged", SettingKind::kFlag, "",
         "leave out the sectors and OTP areas whose flash already holds what the load would leave there, "
         "compared by signature (default on; off with --no-skip-unchanged, and in range mode or when the "
         "selected sectors are erased)",
         kProgramCommand},
        {"otp", SettingKind::kFlag, "",
         "program OTP areas (irreversible); off: OTP data is skipped (gdb-proxy: the memory map leaves the "
         "OTP "
         "areas out)",
         kProgramCommand | kGdbProxyCommand},
        {"auto-ecc", SettingKind::kFlag, "", "let the flash generate the correction bytes", kLoadCommands},
        {"range", SettingKind::kList, "LOW-HIGH",
         "work only on these address ranges (hex, both ends inclusive; repeatable). Erasing in range mode "
         "erases every sector whose first or last address lies in a range, whole",
         kLoadCommands | kEraseCommand | kBlankCheckCommand},
        {"crystal", SettingKind::kValue, "MHZ", "crystal frequency in MHz",
         kFlashCommands | kGdbProxyCommand},
        {"verbose", SettingKind::kFlag, "", "show the plug-in's detailed status messages", kFlashCommands},
        {"diagnostics", SettingKind::kFlag, "", "dump the diagnostic registers after a failed algorithm run",
         kFlashCommands},
        {"reset-on-connect", SettingKind::kFlag, "", "reset the target before reading its identification",
         kFlashCommands | kInfoCommand},
        {"timeout", SettingKind::kValue, "SECONDS", "host time-out value handed to profiling",
         kProfilingCommands},
        {"profile-pll1", SettingKind::kValue, "HEX", "PLL control word 1 for profiling", kProfilingCommands},
        {"profile-pll2", SettingKind::kValue, "HEX", "PLL control word 2 for profiling", kProfilingCommands},
        {"profile-hclk", SettingKind::kValue, "MHZ", "HCLK for profiling", kProfilingCommands},
        {"profile-rwait", SettingKind::kValue, "N", "read wait states for profiling", kProfilingCommands},
        {"profile-ewait", SettingKind::kValue, "N", "EEPROM wait states for profiling", kProfilingCommands},
        {"plot", SettingKind::kValue, "FILE.svg",
         "draw the profiling report as an SVG picture: each sector's VT and BCC figures, and for compare how "
         "far each moved against its limit (needs --profile-report)",
         kProfilingCommands},
        {"profile-report", SettingKind::kValue, "FILE", "profiling report file (none: no report)",
         kProfilingCommands},
        {"format", SettingKind::kValue, "elf|hex|srec|bin", "image format (default: told by content)",
         kLoadCommands},
        {"base", SettingKind::kValue, "ADDRESS", "load address of a raw binary image", kLoadCommands},
        {"block-size", SettingKind::kValue, "BYTES",
         "largest block handed to the plug-in per write (default 65536; over --gdb 1048576)", kLoadCommands},
        {"join-gap", SettingKind::kValue, "BYTES",
         "join blocks of one sector the load erases that lie closer than this, the gap written with 0xFF as "
         "the erase leaves it (default 1024; over --gdb eight of its largest memory writes; 0: never; not "
         "with --auto-ecc, --keep-unwritten, in range mode "
         "or with the selected sectors erased)",
         kProgramCommand},
        {"allow-incomplete", SettingKind::kFlag, "",
         "accept a HEX or S-record image without its end or count record (with a warning)", kLoadCommands},
        {"force", SettingKind::kFlag, "", "load an ELF image whose byte order is not the chip's",
         kLoadCommands},
        {"targets", SettingKind::kValue, "FILE",
         "work on every board of this TOML file ([[board]] tables of these options' keys) at once",
         kProductionCommands},
        {"board", SettingKind::kValue, "N",
         "with --targets: work on the Nth board (from 1) of the file only, with no serial number drawn",
         kProductionCommands},
        {"stop-on-failure", SettingKind::kFlag, "", "with --targets: stop the other boards when one fails",
         kProductionCommands},
        {"serial", SettingKind::kValue, "ADDR:FORMAT",
         "write a serial number at ADDR with the image: u32le, u32be, u64le, u64be, ascii:N (decimal, N "
         "digits) or hex:N",
         kProgramCommand},
        {"serial-number", SettingKind::kValue, "N",
         "the serial number to write (default: the next one of the counter file)", kProgramCommand},
        {"serial-start", SettingKind::kValue, "N",
         "the first serial number of a new counter file (default 1)", kProgramCommand},
        {"serial-step", SettingKind::kValue, "N",
         "how far apart the serial numbers handed out are (default 1)", kProgramCommand},
        {"serial-file", SettingKind::kValue, "FILE",
         "the counter file that holds the next serial number (default: serial.counter beside the log, or in "
         "the working directory)",
         kProgramCommand},
        {"patch", SettingKind::kList, "ADDR:FILE",
         "write the bytes of FILE at ADDR with the image (over what the image holds there); repeatable",
         kProgramCommand},
        {"wait-for-go", SettingKind::kFlag, "",
         "once the input is checked and the target identified, tell descriptor 3 and wait for the word on "
         "standard input before changing the target (how a production run starts its boards together)",
         kProgramCommand | kEraseCommand},
        {"result-file", SettingKind::kValue, "FILE",
         "write the JSON result to FILE as well (how a production run's boards hand theirs back)",
         kProductionCommands},
        {"log", SettingKind::kValue, "FILE",
         "append one JSON line per board and operation to this production log", kProductionCommands},
        {"listen", SettingKind::kValue, "HOST:PORT",
         "where GDB connects (default 127.0.0.1:3334, this machine only; port 0 takes a free port)",
         kGdbProxyCommand},
        {"stdio", SettingKind::kFlag, "",
         "talk to GDB on standard input and output (target remote | tolflash gdb-proxy --stdio ...); "
         "messages go to standard error",
         kGdbProxyCommand},
    };
    return specs;
}

// The pointer leads into the static table, so it stays valid and must not be freed; null means
// that no setting has this name. The search knows only the names as the rows spell them: "--gdb"
// with its dashes or "no-skip-unchanged" finds nothing, so a caller has to strip such prefixes
// first.
const SettingSpec* FindSetting(const std::string& name) {
    for (const SettingSpec& spec : SettingSpecs()) {
        if (name == spec.pName) {
            return &spec;
        }
    }
    return nullptr;
}

// Only the exact text "1" counts as on; "true" or "yes" would read as off. An absent flag reads as
// off too, so this cannot serve alone for a flag whose default is on, such as skip-unchanged: the
// caller must first find out whether it was given.
bool SettingValues::IsOn(const std::string& name) const {
    return ValueOr(name, "0") == "1";
}

// Looks among the settings only, not among the properties. A setting that was given an empty text
// returns that empty text and not `absent`, which stands in only for a missing name.
std::string SettingValues::ValueOr(const std::string& name, const std::string& absent) const {
    const auto it = values.find(name);
    return it != values.end() ? it->second : absent;
}

std::string SettingValues::Label(const std::string& name) const {
    const auto it = origins.find(name);
    return it != origins.end() ? it->second : "--" + name;
}

void SettingValues::MergeFrom(const SettingValues& higher) {
    for (const auto& [name, value] : higher.values) {
        values[name] = value;
        origins.erase(name);
    }
    origins.insert(higher.origins.begin(), higher.origins.end());
    for (const auto& [name, value] : higher.properties) {
        properties[name] = value;
    }
}

SettingValues SettingLayers::Merged() const {
    // Starts from a copy, so both layers stay as they were and can be merged again. The order
    // gives the command line the last word: a flag it holds as "0" beats a "1" from the file.
    // Settings that exclude each other are not sorted out here; a chip from the file stays beside
    // a gdb from the command line.
    SettingValues merged = file;
    merged.MergeFrom(commandLine);
    return merged;
}

}  // namespace tolflash
