#include "config/XMLErrorHandler.h"

#include <xercesc/sax/SAXParseException.hpp>

#include "config/DomAccess.h"

void XMLErrorHandler::warning(const xercesc::SAXParseException& exception) {
    Record("Warning", exception);
}

void XMLErrorHandler::error(const xercesc::SAXParseException& exception) {
    Record("Error", exception);
}

void XMLErrorHandler::fatalError(const xercesc::SAXParseException& exception) {
    Record("Fatal Error", exception);
}

void XMLErrorHandler::resetErrors() {
    m_sMessages.clear();
}

void XMLErrorHandler::Record(const char* severity, const xercesc::SAXParseException& exception) {
    if (!m_sMessages.empty()) {
        m_sMessages += "\n";
    }
    m_sMessages += std::string(severity) + " at (" + std::to_string(exception.getLineNumber()) + ", " +
                   std::to_string(exception.getColumnNumber()) + "): " + NarrowText(exception.getMessage());
}
