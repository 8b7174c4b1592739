#include "config/XMLConfigReader.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "boundary/Trace.h"
#include "config/DomAccess.h"
#include "config/HandlerInstallation.h"
#include "config/WithStandardOutOfMemory.h"
#include "config/XMLErrorHandler.h"
#include "config/XercesFailure.h"

namespace {

// Entity references a document may expand in all. Configuration files need hardly any (the predefined
// entities and character references do not count), and nested entities stop long before they could exhaust
// time or memory.
constexpr XMLSize_t kEntityExpansionLimit = 1000;

// A directory opens as a stream on some systems, but holds no document to parse (and Xerces loses memory
// when it tries).
bool OpensAsFile(const std::string& path) {
    std::error_code ignored;
    return std::ifstream(path, std::ios::binary).is_open() && !std::filesystem::is_directory(path, ignored);
}

bool CanBeRead(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return stream.peek() != std::ifstream::traits_type::eof();
}

std::unique_ptr<xercesc::XercesDOMParser> MakeParser(xercesc::SecurityManager& securityManager) {
    auto parser = WithStandardOutOfMemory([] {
        return std::make_unique<xercesc::XercesDOMParser>(nullptr, xercesc::XMLPlatformUtils::fgMemoryManager,
                                                          nullptr);
    });
    parser->setSecurityManager(&securityManager);
    // Whitespace that a schema declares insignificant (between the elements of element-only content) is no
    // text that any reader takes: they read attributes and the text of code lines, which is never such.
    parser->setIncludeIgnorableWhitespace(false);
    return parser;
}

}  // namespace

XMLConfigReader::XMLConfigReader(const std::string& schemaDirectory, const std::string& configDirectory)
    : m_pSecurityManager(std::make_unique<xercesc::SecurityManager>()),
      m_pParser(MakeParser(*m_pSecurityManager)),
      m_sSchemaDirectory(schemaDirectory),
      m_sConfigDirectory(configDirectory) {
    m_pSecurityManager->setEntityExpansionLimit(kEntityExpansionLimit);
}

XMLConfigReader::~XMLConfigReader() = default;

void XMLConfigReader::DocumentRelease::operator()(xercesc::DOMDocument* document) const {
    document->release();
}

std::string XMLConfigReader::ParseFile(const std::string& file, const std::string& schema) {
    return Noted(Parse(file, schema, Extent::kWhole)).sError;
}

std::string XMLConfigReader::ParseBytes(const std::string& file, std::string_view bytes,
                                        const std::string& schema) {
    return Noted(ParseDocument(m_sConfigDirectory + file, bytes, schema, Extent::kWhole)).sError;
}

void XMLConfigReader::ParseFileForLookUp(const std::string& file, const std::string& schema) {
    AddDiagnostics(ParseForLookUp(file, schema).vFatalErrors);
}

std::string XMLConfigReader::ParseSettingsFile(const std::string& file, const std::string& schema) {
    const ParseOutcome outcome = ParseForLookUp(file, schema);
    return outcome.bOpened ? outcome.sError : "";
}

XMLConfigReader::ParseOutcome XMLConfigReader::ParseForLookUp(const std::string& file,
                                                              const std::string& schema) {
    ParseOutcome outcome = Noted(Parse(file, schema, Extent::kWhole));
    m_pParser = MakeParser(*m_pSecurityManager);
    m_Grammars = SchemaGrammarCache();
    return outcome;
}

XMLConfigReader::ParseOutcome XMLConfigReader::Parse(const std::string& file, const std::string& schema,
                                                     Extent extent) {
    const std::string path = m_sConfigDirectory + file;
    if (!OpensAsFile(path)) {
        return {false, "The file " + path + " does not exist", {}, {}};
    }
    return ParseDocument(path, std::nullopt, schema, extent);
}

XMLConfigReader::ParseOutcome XMLConfigReader::Noted(ParseOutcome outcome) {
    AddDiagnostics(outcome.vNotes);
    return outcome;
}

// Xerces reads a document type declaration differently while a kept grammar is in use (it files the
// declaration of the root element elsewhere, and the checks of the declaration then find other things): a
// document that declares one is parsed again the way it is without the kept grammar.
XMLConfigReader::ParseOutcome XMLConfigReader::ParseDocument(const std::string& path,
                                                             std::optional<std::string_view> bytes,
                                                             const std::string& schema, Extent extent) {
    const ParseOutcome outcome = ParseWith(path, bytes, schema, extent, true);
    return outcome.bKeptGrammarWithDocumentType ? ParseWith(path, bytes, schema, extent, false) : outcome;
}

XMLConfigReader::ParseOutcome XMLConfigReader::ParseWith(const std::string& path,
                                                         std::optional<std::string_view> bytes,
                                                         const std::string& schema, Extent extent,
                                                         bool mayUseKeptGrammar) {
    ParseOutcome outcome;
    outcome.bOpened = true;
    if (std::optional<std::string> note = ConfigureParser(path, schema, mayUseKeptGrammar)) {
        outcome.vNotes.push_back(*note);
    }
    XMLErrorHandler handler;
    {
        HandlerInstallation installation(*m_pParser, handler);
        m_pDocument = RunParser(path, bytes, extent, handler);
    }
    const xercesc::DOMDocument* document = m_pDocument.get();
    m_pRootElement = document != nullptr ? document->getDocumentElement() : nullptr;
    outcome.bKeptGrammarWithDocumentType =
        m_pParser->isUsingCachedGrammarInParse() && document != nullptr && document->getDoctype() != nullptr;
    for (const XMLErrorHandler::Problem& problem : handler.Problems()) {
        (problem.bFatal ? outcome.vFatalErrors : outcome.vNotes).push_back(path + ": " + problem.sText);
    }
    if (!outcome.vFatalErrors.empty()) {
        outcome.sError = path + ": " + handler.Messages();
    }
    return outcome;
}

// Validation needs a grammar: without one every element would be an error. So a file without a schema name is
// not validated, and one whose schema cannot be read is read in full without validation.
std::optional<std::string> XMLConfigReader::ConfigureParser(const std::string& path,
                                                            const std::string& schema,
                                                            bool mayUseKeptGrammar) {
    const std::string schemaPath = m_sSchemaDirectory + schema;
    const bool validate = !schema.empty() && CanBeRead(schemaPath);
    const bool useKeptGrammar = validate && mayUseKeptGrammar && m_Grammars.Prepare(*m_pParser, schemaPath);
    m_pParser->setValidationScheme(validate ? xercesc::XercesDOMParser::Val_Always
                                            : xercesc::XercesDOMParser::Val_Never);
    m_pParser->setDoNamespaces(true);
    m_pParser->setDoSchema(validate);
    m_pParser->setLoadExternalDTD(false);
    m_pParser->useCachedGrammarInParse(useKeptGrammar);
    WithStandardOutOfMemory(
        [&] { m_pParser->setExternalNoNamespaceSchemaLocation(validate ? schemaPath.c_str() : nullptr); });
    if (!schema.empty() && !validate) {
        return path + ": not validated: the schema " + schemaPath + " cannot be read";
    }
    return std::nullopt;
}

// Every Xerces exception of a parse ends it like a fatal error; none of them leaves the reader. Bytes are
// read under the path's name, so that relative references in them resolve as they would from the file.
XMLConfigReader::Document XMLConfigReader::RunParser(const std::string& path,
                                                     std::optional<std::string_view> bytes, Extent extent,
                                                     XMLErrorHandler& handler) {
    Document readInPart;
    const std::optional<std::basic_string<XMLCh>> failure = XercesFailureOf([&] {
        if (extent == Extent::kDocumentElement) {
            readInPart = ReadToDocumentElement(path);
        } else if (bytes) {
            const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes->data()),
                                                    bytes->size(), path.c_str());
            m_pParser->parse(source);
        } else {
            m_pParser->parse(path.c_str());
        }
    });
    if (failure) {
        handler.RecordException(failure->c_str());
    }
    return readInPart != nullptr ? std::move(readInPart) : TakeDocument();
}

// The document is taken before stopping: stopping before the end closes the file, and the parser would keep
// the document it lets go of until it is destroyed.
XMLConfigReader::Document XMLConfigReader::ReadToDocumentElement(const std::string& path) {
    xercesc::XMLPScanToken token;
    bool reading = m_pParser->parseFirst(path.c_str(), token);
    while (reading && CurrentDocumentElement() == nullptr) {
        reading = m_pParser->parseNext(token);
    }
    Document document = TakeDocument();
    if (reading) {
        m_pParser->parseReset(token);
    }
    return document;
}

// Once adopted, the document is no longer the parser's to release; the reset leaves the parser pointing at
// no document, so that a parse that fails before it begins one gives none rather than the one taken before.
XMLConfigReader::Document XMLConfigReader::TakeDocument() {
    Document document(m_pParser->adoptDocument());
    m_pParser->resetDocumentPool();
    return document;
}

xercesc::DOMElement* XMLConfigReader::CurrentDocumentElement() const {
    const xercesc::DOMDocument* document = m_pParser->getDocument();
    return document != nullptr ? document->getDocumentElement() : nullptr;
}

void XMLConfigReader::AddDiagnostic(const std::string& text) {
    TOLVARIC_TRACE(kTraceInfo, "%s", text.c_str());
    if (std::find(m_vDiagnostics.begin(), m_vDiagnostics.end(), text) == m_vDiagnostics.end()) {
        m_vDiagnostics.push_back(text);
    }
}

void XMLConfigReader::AddDiagnostics(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        AddDiagnostic(text);
    }
}

std::optional<std::string> XMLConfigReader::RootAttribute(const char* name) const {
    if (m_pRootElement == nullptr) {
        return std::nullopt;
    }
    return TextAttribute(m_pRootElement, name);
}
