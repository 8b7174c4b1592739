/*
 * Turns what the parser reports into texts, kept in order of arrival. The parser's callbacks and
 * RecordException all end in the longer Record, which appends to m_vProblems, and Messages joins
 * that list. The callbacks return normally, so a caller has to inspect the list to learn of a
 * failed parse.
 */
#include "config/XMLErrorHandler.h"

#include <xercesc/sax/SAXParseException.hpp>

#include "config/DomAccess.h"

void XMLErrorHandler::warning(const xercesc::SAXParseException& exception) {
    Record("Warning", false, exception);
}

void XMLErrorHandler::error(const xercesc::SAXParseException& exception) {
    Record("Error", false, exception);
}

void XMLErrorHandler::fatalError(const xercesc::SAXParseException& exception) {
    Record("Fatal Error", true, exception);
}

void XMLErrorHandler::resetErrors() {
    m_vProblems.clear();
}

void XMLErrorHandler::RecordException(const XMLCh* message) {
    Record("Fatal Error", true, 0, 0, message);
}

std::string XMLErrorHandler::Messages() const {
    std::string messages;
    for (const Problem& problem : m_vProblems) {
        // A stored text is never empty, so only the first entry goes without a newline before it.
        if (!messages.empty()) {
            messages += "\n";
        }
        messages += problem.sText;
    }
    return messages;
}

void XMLErrorHandler::Record(const char* severity, bool fatal, const xercesc::SAXParseException& exception) {
    Record(severity, fatal, exception.getLineNumber(), exception.getColumnNumber(), exception.getMessage());
}

void XMLErrorHandler::Record(const char* severity, bool fatal, XMLFileLoc line, XMLFileLoc column,
                             const XMLCh* message) {
    m_vProblems.push_back({fatal, std::string(severity) + " at (" + std::to_string(line) + ", " +
                                      std::to_string(column) + "): " + NarrowText(message)});
}
