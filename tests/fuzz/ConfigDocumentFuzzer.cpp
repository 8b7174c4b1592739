// One configuration document, parsed from the input by the reader's bytes entry (as a file of the shipped
// tree's configuration directory) and read by every reader of the device description, the library list and
// the PLL settings; the first byte chooses the schema it is validated against. Faster than the whole load,
// which writes the input to a file and parses several files per input.
//
// A parse fails only with a text naming the document; the readers never raise and read the same records
// from the same bytes however often they are parsed; a device file chosen from the input's list is a file
// that exists and has the core type asked for.
#include <xercesc/util/PlatformUtils.hpp>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "common/Platform.h"
#include "config/XMLConfigReader.h"

namespace {

const std::string kConfigDirectory = std::string(TOLVARIC_SHIPPED_TREE) + DirectoryPiece("configs");
const std::string kSchemaDirectory = std::string(TOLVARIC_SHIPPED_TREE) + DirectoryPiece("schemas");
constexpr const char* kDocument = "fuzz.xml";
constexpr const char* kSchemas[] = {"", "veloBurnConfig.xsd", "PllConfig.xsd"};
constexpr uint32_t kDeviceId = 0x802AAD05;
constexpr const char* kCoreType = "R4_BigEndian";
// Parts whose parameters and banks are read; more would only repeat the work.
constexpr size_t kPartsRead = 8;

// Everything the readers give, as one text, so that two readings compare whole.
class Records {
  public:
    void Add(const std::string& text) { m_sText += text + "|"; }
    void Add(uint64_t value) { Add(std::to_string(value)); }
    void Add(bool value) { Add(std::string(value ? "true" : "false")); }
    void Add(double value) { Add(std::to_string(value)); }
    void Add(const FlashRange& range) {
        Add(range.bPresent);
        for (const uint32_t address : {range.uiStartAddress, range.uiEndAddress,
                                       range.uiCorrectionStartAddress, range.uiCorrectionEndAddress}) {
            Add(uint64_t{address});
        }
    }
    const std::string& Text() const { return m_sText; }

  private:
    std::string m_sText;
};

void ReadPart(XMLConfigReader& reader, uint32_t partIndex, Records& records) {
    std::string pllType;
    uint32_t pllFrequency = 0;
    std::string pllFrequencyText;
    FlashRange ranges[4];
    records.Add(reader.ReadPartParameters(partIndex, pllType, pllFrequency, pllFrequencyText, ranges[0],
                                          ranges[1], ranges[2], ranges[3]));
    records.Add(pllType);
    records.Add(uint64_t{pllFrequency});
    records.Add(pllFrequencyText);
    for (const FlashRange& range : ranges) {
        records.Add(range);
    }
    std::vector<FlashBank> banks;
    std::vector<FlashSector> sectors;
    records.Add(reader.ReadBanks(partIndex, banks, sectors));
    for (const FlashBank& bank : banks) {
        records.Add(bank.sNumber + bank.sType);
        for (const uint32_t value : {bank.uiControlRegister, bank.uiStartAddress, bank.uiEndAddress,
                                     bank.uiCorrectionStartAddress, bank.uiCorrectionEndAddress}) {
            records.Add(uint64_t{value});
        }
    }
    for (const FlashSector& sector : sectors) {
        records.Add(sector.sBank + sector.sNumber + sector.sType + sector.sCorrectionType);
        for (const uint32_t value : {sector.uiStartAddress, sector.uiLength, sector.uiCorrectionStartAddress,
                                     sector.uiCorrectionLength}) {
            records.Add(uint64_t{value});
        }
    }
}

std::string ReadEverything(XMLConfigReader& reader) {
    Records records;
    records.Add(reader.RootAttribute("Library").value_or("(no document)"));
    std::vector<PartInfo> parts;
    records.Add(reader.ReadParts(parts));
    for (const PartInfo& part : parts) {
        records.Add(uint64_t{part.uiIndex});
        records.Add(part.sName);
        for (const RegisterIdEntry& test : part.vRegisterIds) {
            records.Add((uint64_t{test.uiAddress} << 32) | test.uiValue);
            records.Add(uint64_t{test.uiMask});
        }
    }
    std::vector<InitRegister> registers;
    std::vector<std::string> code;
    records.Add(reader.ReadInitialization(registers, code));
    for (const InitRegister& reg : registers) {
        records.Add((uint64_t{reg.uiAddress} << 32) | reg.uiValue);
    }
    for (const std::string& line : code) {
        records.Add(line);
    }
    RamInfo ram;
    records.Add(reader.ReadRam(ram));
    records.Add(ram.sType + ram.sCorrectionType);
    for (const uint32_t value :
         {ram.uiStartAddress, ram.uiLength, ram.uiCorrectionStartAddress, ram.uiCorrectionLength}) {
        records.Add(uint64_t{value});
    }
    uint16_t vtMinimum = 0;
    uint16_t bccMinimum = 0;
    float vtMean = 0;
    float bccMean = 0;
    records.Add(reader.ReadProfilingLimits(vtMinimum, vtMean, bccMinimum, bccMean));
    records.Add(uint64_t{vtMinimum});
    records.Add(uint64_t{bccMinimum});
    records.Add(double{vtMean});
    records.Add(double{bccMean});
    for (size_t i = 0; i < parts.size() && i < kPartsRead; ++i) {
        ReadPart(reader, parts[i].uiIndex, records);
    }
    ReadPart(reader, kNoPartIndex, records);
    uint32_t version = 0;
    records.Add(reader.ReadLibraryVersion(reader.RootAttribute("Library").value_or(""), version));
    records.Add(uint64_t{version});
    uint32_t pllCtl1 = 0;
    uint32_t pllCtl2 = 0;
    records.Add(reader.ReadPllControl("16.0", pllCtl1, pllCtl2));
    records.Add((uint64_t{pllCtl1} << 32) | pllCtl2);
    return records.Text();
}

// Parses the bytes; the outcome names the document, and so does every diagnostic.
void ParseChecked(XMLConfigReader& reader, const std::string& bytes, const std::string& schema) {
    const std::string path = kConfigDirectory + kDocument;
    const std::string error = reader.ParseBytes(kDocument, bytes, schema);
    FUZZ_CHECK(error.empty() || error.rfind(path + ": ", 0) == 0, error);
    for (const std::string& diagnostic : reader.Diagnostics()) {
        FUZZ_CHECK(diagnostic.rfind(path + ": ", 0) == 0, diagnostic);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string schema = kSchemas[data[0] % std::size(kSchemas)];
    const std::string bytes = fuzz::Text(data + 1, size - 1);
    try {
        XMLConfigReader reader(kSchemaDirectory, kConfigDirectory);
        ParseChecked(reader, bytes, schema);
        const std::string first = ReadEverything(reader);
        ParseChecked(reader, bytes, schema);
        FUZZ_CHECK(ReadEverything(reader) == first, "the same bytes read differently the second time");

        const std::string chosen = reader.FindDeviceFile(kDeviceId, kCoreType);
        if (!chosen.empty()) {
            FUZZ_CHECK(std::ifstream(kConfigDirectory + chosen).is_open(),
                       "a chosen file that does not exist");
            FUZZ_CHECK(reader.RootAttribute("CoreType") == std::optional<std::string>(kCoreType),
                       "the chosen file " + chosen + " is not the current document");
        }
    } catch (const std::exception& failure) {
        FUZZ_CHECK(false, std::string("a reader raised: ") + failure.what());
    }
    return 0;
}
