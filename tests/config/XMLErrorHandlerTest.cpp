/*
 * Feeds hand-built SAX exceptions to an XMLErrorHandler and checks the text and the fatal flags it
 * accumulates, and that a reset leaves nothing of earlier problems.
 */
#include <gtest/gtest.h>

#include <xercesc/sax/SAXParseException.hpp>

#include "config/DomAccess.h"
#include "config/XMLErrorHandler.h"

namespace {

xercesc::SAXParseException Problem(const char* message, XMLFileLoc line, XMLFileLoc column) {
    // Both texts are locals that end with this function; the returned exception stays valid
    // because Xerces copies the message and the system id.
    const auto text = XmlText(message);
    const auto file = XmlText("device.xml");
    return xercesc::SAXParseException(text.c_str(), nullptr, file.c_str(), line, column);
}

TEST(XMLErrorHandlerTest, RecordsEverySeverityOnItsOwnLineWithPosition) {
    XMLErrorHandler handler;
    handler.warning(Problem("no grammar", 0, 0));
    handler.error(Problem("no declaration found for element 'Part'", 12, 7));
    // 5000000000 is above 4294967295, so a line number cut to 32 bits would show up here as
    // 705032704.
    handler.fatalError(Problem("invalid document structure", 5000000000ull, 1));
    // A bare exception text has no position and is expected as a fatal error at (0, 0).
    handler.RecordException(XmlText("out of memory").c_str());
    EXPECT_EQ(handler.Messages(),
              "Warning at (0, 0): no grammar\n"
              "Error at (12, 7): no declaration found for element 'Part'\n"
              "Fatal Error at (5000000000, 1): invalid document structure\n"
              "Fatal Error at (0, 0): out of memory");
    std::vector<bool> fatal;
    for (const XMLErrorHandler::Problem& problem : handler.Problems()) {
        fatal.push_back(problem.bFatal);
    }
    EXPECT_EQ(fatal, (std::vector<bool>{false, false, true, true}));
}

TEST(XMLErrorHandlerTest, ResetEmptiesTheRecord) {
    XMLErrorHandler handler;
    handler.error(Problem("first", 1, 1));
    handler.resetErrors();
    handler.warning(Problem("second", 2, 2));
    EXPECT_EQ(handler.Messages(), "Warning at (2, 2): second");
}

}  // namespace
