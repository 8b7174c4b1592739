// Collects every warning, error and fatal error of one parse as text and never raises. What a problem means
// for the load is the reader's decision: warnings and errors only become diagnostics, while a fatal error
// (the document could not be read to its end) fails a file that the load depends on.
#pragma once

#include <xercesc/sax/ErrorHandler.hpp>

#include <string>
#include <vector>

class XMLErrorHandler : public xercesc::ErrorHandler {
  public:
    struct Problem {
        bool bFatal;
        std::string sText;  // "<severity> at (<line>, <column>): <message>"
    };

    void warning(const xercesc::SAXParseException& exception) override;
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
    void resetErrors() override;

    // A Xerces exception that ended the parse: a fatal error without a position in the document.
    void RecordException(const XMLCh* message);

    const std::vector<Problem>& Problems() const { return m_vProblems; }
    // The recorded texts, one per line.
    std::string Messages() const;

  private:
    void Record(const char* severity, bool fatal, XMLFileLoc line, XMLFileLoc column, const XMLCh* message);
    void Record(const char* severity, bool fatal, const xercesc::SAXParseException& exception);

    std::vector<Problem> m_vProblems;
};
