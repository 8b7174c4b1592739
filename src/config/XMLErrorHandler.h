// Collects every warning, error and fatal error of one parse as text and never raises, so that a broken
// configuration file shows up as missing elements instead of ending the load.
#pragma once

#include <xercesc/sax/ErrorHandler.hpp>

#include <string>

class XMLErrorHandler : public xercesc::ErrorHandler {
  public:
    void warning(const xercesc::SAXParseException& exception) override;
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
    void resetErrors() override;

    // The recorded messages, one per line, each "<severity> at (<line>, <column>): <message>".
    const std::string& Messages() const { return m_sMessages; }

  private:
    void Record(const char* severity, const xercesc::SAXParseException& exception);

    std::string m_sMessages;
};
