// Installs an error handler on a parser for one parse or grammar load and removes it again however that
// ends.
#pragma once

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "config/XMLErrorHandler.h"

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
