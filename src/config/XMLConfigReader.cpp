#include "config/XMLConfigReader.h"

#include <boost/filesystem.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

#include <algorithm>
#include <fstream>

#include "boundary/Trace.h"
#include "config/DomAccess.h"
#include "config/WithStandardOutOfMemory.h"
#include "config/XMLErrorHandler.h"

namespace {

// Entity references a document may expand in all. Configuration files need hardly any (the predefined
// entities and character references do not count), and nested entities stop long before they could exhaust
// time or memory.
constexpr XMLSize_t kEntityExpansionLimit = 1000;

// Removes the error handler from the parser however the parse ends.
class HandlerInstallation {
  public:
    HandlerInstallation(xercesc::XercesDOMParser& parser, XMLErrorHandler& handler) : m_parser(parser) {
        m_parser.setErrorHandler(&handler);
    }
    ~HandlerInstallation() { m_parser.setErrorHandler(nullptr); }
    HandlerInstallation(const HandlerInstallation&) = delete;
    HandlerInstallation& operator=(const HandlerInstallation&) = delete;

  private:
    xercesc::XercesDOMParser& m_parser;
};

// A directory opens as a stream on some systems, but holds no document to parse (and Xerces loses memory
// when it tries).
bool OpensAsFile(const std::string& path) {
    boost::system::error_code ignored;
    return std::ifstream(path, std::ios::binary).is_open() && !boost::filesystem::is_directory(path, ignored);
}

bool CanBeRead(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return stream.peek() != std::ifstream::traits_type::eof();
}

}  // namespace

XMLConfigReader::XMLConfigReader(const std::string& schemaDirectory, const std::string& configDirectory)
    : m_pSecurityManager(std::make_unique<xercesc::SecurityManager>()),
      m_pParser(WithStandardOutOfMemory([] {
          return std::make_unique<xercesc::XercesDOMParser>(
              nullptr, xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);
      })),
      m_sSchemaDirectory(schemaDirectory),
      m_sConfigDirectory(configDirectory) {
    m_pSecurityManager->setEntityExpansionLimit(kEntityExpansionLimit);
    m_pParser->setSecurityManager(m_pSecurityManager.get());
}

XMLConfigReader::~XMLConfigReader() = default;

std::string XMLConfigReader::ParseFile(const std::string& file, const std::string& schema) {
    return Parse(file, schema).sError;
}

std::string XMLConfigReader::ParseBytes(const std::string& file, std::string_view bytes,
                                        const std::string& schema) {
    return ParseDocument(m_sConfigDirectory + file, bytes, schema).sError;
}

void XMLConfigReader::ParseFileForLookUp(const std::string& file, const std::string& schema) {
    AddDiagnostics(Parse(file, schema).vFatalErrors);
}

XMLConfigReader::ParseOutcome XMLConfigReader::Parse(const std::string& file, const std::string& schema) {
    const std::string path = m_sConfigDirectory + file;
    if (!OpensAsFile(path)) {
        return {false, "The file " + path + " does not exist", {}};
    }
    return ParseDocument(path, std::nullopt, schema);
}

XMLConfigReader::ParseOutcome XMLConfigReader::ParseDocument(const std::string& path,
                                                             std::optional<std::string_view> bytes,
                                                             const std::string& schema) {
    ConfigureParser(path, schema);
    XMLErrorHandler handler;
    {
        HandlerInstallation installation(*m_pParser, handler);
        RunParser(path, bytes, handler);
    }
    const xercesc::DOMDocument* document = m_pParser->getDocument();
    m_pRootElement = document != nullptr ? document->getDocumentElement() : nullptr;
    ParseOutcome outcome;
    outcome.bOpened = true;
    for (const XMLErrorHandler::Problem& problem : handler.Problems()) {
        const std::string diagnostic = path + ": " + problem.sText;
        if (problem.bFatal) {
            outcome.vFatalErrors.push_back(diagnostic);
        } else {
            AddDiagnostic(diagnostic);
        }
    }
    if (!outcome.vFatalErrors.empty()) {
        outcome.sError = path + ": " + handler.Messages();
    }
    return outcome;
}

// Validation needs a grammar: without one every element would be an error. So a file without a schema name is
// not validated, and one whose schema cannot be read is read in full without validation.
void XMLConfigReader::ConfigureParser(const std::string& path, const std::string& schema) {
    const std::string schemaPath = m_sSchemaDirectory + schema;
    const bool validate = !schema.empty() && CanBeRead(schemaPath);
    if (!schema.empty() && !validate) {
        AddDiagnostic(path + ": not validated: the schema " + schemaPath + " cannot be read");
    }
    m_pParser->setValidationScheme(validate ? xercesc::XercesDOMParser::Val_Always
                                            : xercesc::XercesDOMParser::Val_Never);
    m_pParser->setDoNamespaces(true);
    m_pParser->setDoSchema(validate);
    m_pParser->setLoadExternalDTD(false);
    WithStandardOutOfMemory(
        [&] { m_pParser->setExternalNoNamespaceSchemaLocation(validate ? schemaPath.c_str() : nullptr); });
}

// Every Xerces exception of a parse ends it like a fatal error; none of them leaves the reader. Bytes are
// read under the path's name, so that relative references in them resolve as they would from the file.
void XMLConfigReader::RunParser(const std::string& path, std::optional<std::string_view> bytes,
                                XMLErrorHandler& handler) {
    try {
        if (bytes) {
            const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes->data()),
                                                    bytes->size(), path.c_str());
            m_pParser->parse(source);
        } else {
            m_pParser->parse(path.c_str());
        }
    } catch (const xercesc::XMLException& failure) {
        handler.RecordException(failure.getMessage());
    } catch (const xercesc::DOMException& failure) {
        handler.RecordException(failure.getMessage());
    } catch (const xercesc::SAXException& failure) {
        handler.RecordException(failure.getMessage());
    } catch (const xercesc::OutOfMemoryException& failure) {
        handler.RecordException(failure.getMessage());
    }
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
