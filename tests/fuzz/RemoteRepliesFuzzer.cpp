// The readers of what a GDB server sends. The first byte chooses the reader; the rest of the input is the
// server's text: a stop reply, a target description (documents separated by NUL bytes, handed out in the
// order the reader asks for names, "target.xml" first) with the core register map made from it, a memory
// map, the XML tag scanner beneath both, or everything the server sends in a session in which the client asks
// what it supports, reads the target description and memory map, memory and registers, resumes and waits for
// the stop, runs a monitor command and detaches.
//
// Only hostkit::PortError may leave a reader (nullopt where that is the contract), with a text about the GDB
// server; what a reader accepts holds its invariants: a stop reply reads back the same once written again,
// registers have distinct numbers, sizes of whole bytes and core registers of 32 bits that do not overlap in
// the `g` packet, RAM ranges lie in the 32-bit address space, scanned elements read back the same once
// written again, and the client's packet size leaves room for a word in an M packet.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "InputPieces.h"
#include "ScriptedStream.h"
#include "common/TextFormat.h"
#include "hostkit/TargetPort.h"
#include "remote/CoreRegisterMap.h"
#include "remote/GdbRemoteClient.h"
#include "remote/MemoryMap.h"
#include "remote/Packet.h"
#include "remote/StopReply.h"
#include "remote/TargetDescription.h"
#include "remote/XmlElements.h"

namespace {

constexpr uint64_t kAddressSpace = uint64_t{1} << 32;
constexpr uint32_t kRam = 0x08000000;

enum class Reader { kStopReply, kTargetDescription, kMemoryMap, kXmlElements, kSession };
constexpr unsigned kReaderCount = 5;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces(1);
    for (const char c : text) {
        if (c == separator) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

// Runs `read`; a PortError must name the GDB server, and nothing else may leave.
template <typename Read>
void ReadChecked(Read&& read) {
    try {
        read();
    } catch (const hostkit::PortError& error) {
        FUZZ_CHECK(std::string(error.what()).find("GDB server") != std::string::npos, error.what());
    } catch (const std::exception& error) {
        FUZZ_CHECK(false, std::string("not a PortError: ") + error.what());
    }
}

// --- Stop replies

std::string StopReplyText(const remote::StopReply& reply) {
    if (reply.kind != remote::StopReply::Kind::kSignal) {
        return FormatText("%c%x", reply.kind == remote::StopReply::Kind::kExited ? 'W' : 'X', reply.uiCode);
    }
    std::string text = FormatText("T%02x", reply.uiCode);
    for (const auto& [number, value] : reply.registers) {
        text += FormatText("%x:", number) + remote::HexText(value.data(), value.size()) + ";";
    }
    return text;
}

void CheckStopReply(const std::string& text) {
    const std::optional<remote::StopReply> reply = remote::ParseStopReply(text);
    if (!reply) {
        return;
    }
    if (reply->kind == remote::StopReply::Kind::kSignal) {
        FUZZ_CHECK(reply->uiCode < 256, "a signal past two hex digits");
    } else {
        FUZZ_CHECK(reply->registers.empty(), "registers in an exit reply");
    }
    for (const auto& [number, value] : reply->registers) {
        FUZZ_CHECK(number <= 0xFFFF && !value.empty(), "a register pair out of bounds");
    }
    const std::optional<remote::StopReply> again = remote::ParseStopReply(StopReplyText(*reply));
    FUZZ_CHECK(again && again->kind == reply->kind && again->uiCode == reply->uiCode &&
                   again->registers == reply->registers,
               "a stop reply written again reads differently: " + StopReplyText(*reply));
}

// --- Target descriptions and register maps

void CheckDescription(const remote::TargetDescription& description) {
    std::set<unsigned> numbers;
    size_t allBytes = 0;
    for (const remote::RegisterInfo& reg : description.vRegisters) {
        FUZZ_CHECK(reg.uiBits > 0 && reg.uiNumber <= 0xFFFF, "register " + reg.sName);
        FUZZ_CHECK(numbers.insert(reg.uiNumber).second,
                   FormatText("register number %u given twice", reg.uiNumber));
        allBytes += reg.Bytes();
    }
    for (const std::string& feature : description.vFeatures) {
        FUZZ_CHECK(!feature.empty(), "a feature without a name");
    }
    std::optional<remote::CoreRegisterMap> map;
    ReadChecked([&] { map.emplace(description); });
    if (!map) {
        return;
    }
    std::map<size_t, unsigned> offsets;  // offset in the `g` packet -> core register
    for (unsigned index = 0; index < hostkit::kCoreRegisterCount; ++index) {
        const auto core = static_cast<hostkit::CoreRegister>(index);
        FUZZ_CHECK(map->Register(core).uiBits == 32, "a core register not 32 bits wide");
        const size_t offset = map->AllRegistersOffset(core);
        FUZZ_CHECK(offset + 4 <= allBytes, "a core register beyond the g packet");
        FUZZ_CHECK(offsets.emplace(offset, index).second, "two core registers at one place in the g packet");
    }
}

// Hands out the documents in the order their names are first asked for; a name beyond them is refused as a
// server refuses an annex it does not have.
class DocumentSupply {
  public:
    explicit DocumentSupply(std::vector<std::string> documents) : m_vDocuments(std::move(documents)) {}

    std::string operator()(const std::string& name) {
        const auto known = m_names.find(name);
        if (known != m_names.end()) {
            return m_vDocuments[known->second];
        }
        if (m_names.size() == m_vDocuments.size()) {
            throw hostkit::PortError("reading the target description \"" + name +
                                     "\": the GDB server does not support it");
        }
        const size_t index = m_names.size();
        m_names.emplace(name, index);
        return m_vDocuments[index];
    }

  private:
    std::vector<std::string> m_vDocuments;
    std::map<std::string, size_t> m_names;
};

void CheckTargetDescription(const std::string& text) {
    DocumentSupply supply(Split(text, '\0'));
    ReadChecked([&] { CheckDescription(remote::ReadTargetDescription(std::ref(supply))); });
}

// --- Memory maps and XML

void CheckRam(const std::vector<hostkit::MemoryRange>& ram) {
    for (const hostkit::MemoryRange& range : ram) {
        FUZZ_CHECK(range.uiLength > 0, "an empty RAM range");
        FUZZ_CHECK(uint64_t{range.uiStart} + range.uiLength <= kAddressSpace, "a RAM range past 4 GB");
    }
}

std::string TagText(const remote::XmlElement& element) {
    std::string text = element.bEnd ? "</" + element.sName : "<" + element.sName;
    for (const auto& [name, value] : element.attributes) {
        const char quote = value.find('"') == std::string::npos ? '"' : '\'';
        text += " " + name + "=" + quote + value + quote;
    }
    return text + (element.bSelfClosing ? "/>" : ">");
}

void CheckXmlElements(const std::string& text) {
    const std::optional<std::vector<remote::XmlElement>> elements = remote::ScanXmlElements(text);
    if (!elements) {
        return;
    }
    std::string again;
    for (const remote::XmlElement& element : *elements) {
        FUZZ_CHECK(!element.sName.empty(), "an element without a name");
        FUZZ_CHECK(!element.bEnd || (element.attributes.empty() && !element.bSelfClosing), "an odd end tag");
        again += TagText(element);
    }
    const std::optional<std::vector<remote::XmlElement>> rescanned = remote::ScanXmlElements(again);
    FUZZ_CHECK(rescanned && rescanned->size() == elements->size(), "elements written again scan differently");
    for (size_t i = 0; i < elements->size(); ++i) {
        const remote::XmlElement& a = (*elements)[i];
        const remote::XmlElement& b = (*rescanned)[i];
        FUZZ_CHECK(a.sName == b.sName && a.attributes == b.attributes && a.bEnd == b.bEnd &&
                       a.bSelfClosing == b.bSelfClosing,
                   "element written again scans differently: " + TagText(a));
    }
}

// --- A session of the client

void RunSession(const uint8_t* data, size_t size) {
    remote::GdbRemoteClient client(std::make_unique<fuzz::ScriptedStream>(fuzz::InputPieces(data, size)),
                                   std::chrono::milliseconds(1000));
    ReadChecked([&] {
        const remote::ServerFeatures& features = client.QuerySupported();
        FUZZ_CHECK(features.uiPacketSize >= remote::kSmallestPacketSize, "a packet size below the smallest");
        FUZZ_CHECK(client.LargestMemoryWrite() >= 4, "no room for a word in an M packet");
        if (features.bNoAckMode) {
            client.StartNoAckMode();
        }
        const remote::TargetDescription description = remote::ReadTargetDescription(
            [&](const std::string& name) { return client.ReadFeatureDocument(name); });
        CheckDescription(description);
        CheckRam(remote::ReadMemoryMapRam(client.ReadMemoryMap()));
        uint8_t bytes[64] = {};
        client.ReadMemory(kRam, bytes, sizeof bytes);
        client.WriteMemory(kRam, bytes, sizeof bytes);
        const remote::CoreRegisterMap map(description);
        const std::optional<std::vector<uint8_t>> pc =
            client.ReadRegister(map.Register(hostkit::CoreRegister::kPc));
        FUZZ_CHECK(!pc || pc->size() == 4, "a program counter not of 4 bytes");
        client.ReadAllRegisters();
        client.Continue();
        client.WaitForStop(std::chrono::milliseconds(1000));
        client.RunMonitorCommand("reset halt");
        client.Detach();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto reader = static_cast<Reader>(data[0] % kReaderCount);
    const std::string text = fuzz::Text(data + 1, size - 1);
    switch (reader) {
        case Reader::kStopReply:
            CheckStopReply(text);
            break;
        case Reader::kTargetDescription:
            CheckTargetDescription(text);
            break;
        case Reader::kMemoryMap:
            ReadChecked([&] { CheckRam(remote::ReadMemoryMapRam(text)); });
            break;
        case Reader::kXmlElements:
            CheckXmlElements(text);
            break;
        case Reader::kSession:
            RunSession(data + 1, size - 1);
            break;
    }
    return 0;
}
