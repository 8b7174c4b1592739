#include "config/SchemaGrammarCache.h"

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "config/DomAccess.h"
#include "config/HandlerInstallation.h"
#include "config/XMLErrorHandler.h"
#include "config/XercesFailure.h"

namespace {

// A path that Xerces opens alike as a file name and as a location named by a document.
bool ReadsAlikeAsLocation(const std::string& path) {
    const std::basic_string<XMLCh> text = XmlText(path.c_str());
    return path.find('%') == std::string::npos && !xercesc::XMLPlatformUtils::isRelative(text.c_str());
}

// Loads the schema into the parser's pool; false, with the pool emptied, when the grammar may not be kept.
bool Load(xercesc::XercesDOMParser& parser, const std::string& schemaPath) {
    XMLErrorHandler handler;
    xercesc::Grammar* grammar = nullptr;
    std::optional<std::basic_string<XMLCh>> failure;
    {
        HandlerInstallation installation(parser, handler);
        // A load runs the checks that a validating parse runs on the schema it loads only when it validates
        // itself; this scheme makes it validate whatever the previous parse was set to.
        parser.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
        failure = XercesFailureOf([&] {
            grammar = parser.loadGrammar(schemaPath.c_str(), xercesc::Grammar::SchemaGrammarType, true);
        });
    }
    const bool held = !failure && grammar != nullptr && handler.Problems().empty() &&
                      xercesc::XMLString::stringLen(grammar->getTargetNamespace()) == 0;
    if (!held) {
        parser.resetCachedGrammarPool();
    }
    return held;
}

}  // namespace

bool SchemaGrammarCache::Prepare(xercesc::XercesDOMParser& parser, const std::string& schemaPath) {
    if (m_sSchemaPath != schemaPath) {
        Forget(parser);
        m_sSchemaPath = schemaPath;
        m_bHeld = ReadsAlikeAsLocation(schemaPath) && Load(parser, schemaPath);
    }
    return m_bHeld;
}

void SchemaGrammarCache::Forget(xercesc::XercesDOMParser& parser) {
    parser.resetCachedGrammarPool();
    m_sSchemaPath.reset();
    m_bHeld = false;
}
