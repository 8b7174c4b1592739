#include "config/XMLConfigReader.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <fstream>

#include "config/DomAccess.h"
#include "config/XMLErrorHandler.h"

namespace {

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

}  // namespace

XMLConfigReader::XMLConfigReader(const std::string& schemaDirectory, const std::string& configDirectory)
    : m_pParser(std::make_unique<xercesc::XercesDOMParser>(
          nullptr, xercesc::XMLPlatformUtils::fgMemoryManager, nullptr)),
      m_sSchemaDirectory(schemaDirectory),
      m_sConfigDirectory(configDirectory) {}

XMLConfigReader::~XMLConfigReader() = default;

void XMLConfigReader::ConfigureParser(const std::string& schema) {
    m_pParser->setValidationScheme(xercesc::XercesDOMParser::Val_Always);
    m_pParser->setDoNamespaces(true);
    m_pParser->setDoSchema(true);
    m_pParser->setLoadExternalDTD(false);
    // A file without a schema gets no location at all: the schema directory itself as a location would make
    // the parser fail reading it and build no document.
    const std::string location = schema.empty() ? std::string() : m_sSchemaDirectory + schema;
    m_pParser->setExternalNoNamespaceSchemaLocation(location.c_str());
}

std::string XMLConfigReader::ParseFile(const std::string& file, const std::string& schema) {
    ConfigureParser(schema);
    m_sParseMessages.clear();
    const std::string path = m_sConfigDirectory + file;
    if (!std::ifstream(path, std::ios::binary).is_open()) {
        return "The file " + path + " does not exist";
    }
    XMLErrorHandler handler;
    {
        HandlerInstallation installation(*m_pParser, handler);
        m_pParser->parse(path.c_str());
    }
    const xercesc::DOMDocument* document = m_pParser->getDocument();
    m_pRootElement = document != nullptr ? document->getDocumentElement() : nullptr;
    m_sParseMessages = handler.Messages();
    return "";
}

std::optional<std::string> XMLConfigReader::RootAttribute(const char* name) const {
    if (m_pRootElement == nullptr) {
        return std::nullopt;
    }
    return TextAttribute(m_pRootElement, name);
}
