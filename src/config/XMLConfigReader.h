// Reads the configuration tree: parses one file at a time with schema validation and reads the device
// description, library list and PLL settings from the document element of the file parsed last. Every reader
// works on that element, so the order of ParseFile and read calls matters. Problems that do not fail a parse
// are kept as diagnostics for the host program. A schema is read once for a run of parses against it; a
// look-up parse ends the run, so that a reader kept after its load keeps no schema until its next use. The
// reader holds one document, the current one: a device keeps its reader from one load to the next, and every
// operation in between parses the PLL settings again.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigRecords.h"
#include "config/SchemaGrammarCache.h"

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
class DOMDocument;
class DOMElement;
class SecurityManager;
XERCES_CPP_NAMESPACE_END

class XMLErrorHandler;

class XMLConfigReader {
  public:
    XMLConfigReader(const std::string& schemaDirectory, const std::string& configDirectory);
    ~XMLConfigReader();
    XMLConfigReader(const XMLConfigReader&) = delete;
    XMLConfigReader& operator=(const XMLConfigReader&) = delete;

    // Parses configDirectory + file validated against schemaDirectory + schema; an empty schema name means no
    // validation, and so does a schema that cannot be read (a diagnostic says so). Returns "" once the file
    // was read to its end (its warnings and validation errors become diagnostics), "The file <path> does not
    // exist" when it cannot be opened (the previous document stays), or, when a fatal error or a Xerces
    // exception ended the parse, "<path>: " and every text recorded for the file, one per line; the reader
    // then holds whatever part of the document was built.
    std::string ParseFile(const std::string& file, const std::string& schema);
    // ParseFile of `bytes` as the content of `file`, which is not read: the same validation, entity limit,
    // texts and diagnostics, which name configDirectory + file.
    std::string ParseBytes(const std::string& file, std::string_view bytes, const std::string& schema);
    // The same parse for a file that a look-up reads afterwards and whose failure is not reported (the
    // library list): a fatal error becomes a diagnostic as well. The parser is replaced afterwards, so that
    // nothing of it outlives the look-up but the document (a parser that reads a schema again keeps what it
    // learnt of the schema's identity constraints at each reading); the next parse reads its schema again.
    void ParseFileForLookUp(const std::string& file, const std::string& schema);
    // The same look-up parse for a file whose fatal error is reported (PLL settings): "" when the file was
    // read to its end or cannot be opened (the previous document stays), else the text ParseFile gives.
    std::string ParseSettingsFile(const std::string& file, const std::string& schema);
    // The warnings and validation errors of every parse so far and the fatal errors that are not reported,
    // each "<full path>: <text>" and each distinct text once, in the order they occurred.
    const std::vector<std::string>& Diagnostics() const { return m_vDiagnostics; }

    // An attribute of the current document element; nullopt when there is no document element.
    std::optional<std::string> RootAttribute(const char* name) const;

    bool ReadLibraryVersion(const std::string& library, uint32_t& version);
    // Every library of the current document (the library list), in document order.
    bool ReadLibraries(std::vector<LibraryInfo>& libraries);
    // The description files that the Devices list of the current document (veloBurnConfig.xml) names, in
    // order; empty when it has none.
    std::vector<std::string> ListedDeviceFiles() const;
    // The first listed file whose document element has the device identifier and core type, or "". Each
    // candidate is read only as far as its document element, which of the chosen file is then the current
    // document (its content is not read: ParseFile reads it). What a candidate gives up to the end of that
    // element becomes diagnostics, and of a candidate not chosen its fatal errors as well.
    std::string FindDeviceFile(uint32_t deviceId, const std::string& coreType);

    bool ReadParts(std::vector<PartInfo>& parts);
    bool ReadInitialization(std::vector<InitRegister>& registers, std::vector<std::string>& code);
    bool ReadRam(RamInfo& ram);
    bool ReadProfilingLimits(uint16_t& vtMinimum, float& vtMean, uint16_t& bccMinimum, float& bccMean);
    bool ReadPartParameters(uint32_t partIndex, std::string& pllType, uint32_t& pllFrequency,
                            std::string& pllFrequencyText, FlashRange& programFlash,
                            FlashRange& programFlashOtp, FlashRange& dataFlash, FlashRange& dataFlashOtp);
    bool ReadBanks(uint32_t partIndex, std::vector<FlashBank>& banks, std::vector<FlashSector>& sectors);

    bool ReadPllControl(std::string crystal, uint32_t& pllCtl1, uint32_t& pllCtl2);

  private:
    struct DocumentRelease {
        void operator()(xercesc::DOMDocument* document) const;
    };
    using Document = std::unique_ptr<xercesc::DOMDocument, DocumentRelease>;

    // What one parse left behind.
    struct ParseOutcome {
        bool bOpened = false;  // false: the file could not be opened and the previous document stays
        std::string sError;    // the text ParseFile returns
        std::vector<std::string> vNotes;        // the schema note, warnings and validation errors
        std::vector<std::string> vFatalErrors;  // as diagnostics, for a caller that reports none
        // Read with the kept grammar, but declares a document type.
        bool bKeptGrammarWithDocumentType = false;
    };
    // How much of a document a parse reads.
    enum class Extent { kWhole, kDocumentElement };

    // The parse of a look-up with its notes made diagnostics, by a parser that is replaced afterwards.
    ParseOutcome ParseForLookUp(const std::string& file, const std::string& schema);
    // Parses configDirectory + file as far as `extent` says; nothing becomes a diagnostic yet.
    ParseOutcome Parse(const std::string& file, const std::string& schema, Extent extent);
    // The same for the file at `path`, or for `bytes` in its place.
    ParseOutcome ParseDocument(const std::string& path, std::optional<std::string_view> bytes,
                               const std::string& schema, Extent extent);
    // One parse of it, with the kept grammar of the schema where there is one and `mayUseKeptGrammar`.
    ParseOutcome ParseWith(const std::string& path, std::optional<std::string_view> bytes,
                           const std::string& schema, Extent extent, bool mayUseKeptGrammar);
    // Makes the notes of the parse diagnostics.
    ParseOutcome Noted(ParseOutcome outcome);
    // Sets the parser up for the document at `path`; gives the note that it is not validated, if it is not.
    std::optional<std::string> ConfigureParser(const std::string& path, const std::string& schema,
                                               bool mayUseKeptGrammar);
    // Runs the parse and gives the document it built (null when there is none).
    Document RunParser(const std::string& path, std::optional<std::string_view> bytes, Extent extent,
                       XMLErrorHandler& handler);
    // Reads the file in steps until its document element exists.
    Document ReadToDocumentElement(const std::string& path);
    // Takes the document of the parse from the parser, which is left with none: a parser keeps every document
    // it built until it is destroyed, unless it is told to let go of them.
    Document TakeDocument();
    xercesc::DOMElement* CurrentDocumentElement() const;
    bool DescribesDevice(uint32_t deviceId, const std::string& coreType) const;
    void AddDiagnostic(const std::string& text);
    void AddDiagnostics(const std::vector<std::string>& texts);
    // The Part element at `partIndex`, or the DefaultPart for kNoPartIndex; null when there is none.
    xercesc::DOMElement* FindPartElement(uint32_t partIndex) const;

    // Limits entity expansion; it outlives the parser that refers to it.
    std::unique_ptr<xercesc::SecurityManager> m_pSecurityManager;
    std::unique_ptr<xercesc::XercesDOMParser> m_pParser;
    SchemaGrammarCache m_Grammars;
    std::string m_sSchemaDirectory;
    std::string m_sConfigDirectory;
    Document m_pDocument;                           // the current document
    xercesc::DOMElement* m_pRootElement = nullptr;  // its document element
    std::vector<std::string> m_vDiagnostics;
};
