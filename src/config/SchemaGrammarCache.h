// Keeps the grammar of one schema in a parser's grammar pool, so that a run of parses validated against the
// same schema reads and compiles it once instead of once per parse. Xerces files a grammar without a target
// namespace under the empty name, whichever file it came from: the pool therefore holds the grammar of one
// schema at a time, and a parse that names another schema empties it first (otherwise a PLL settings file
// would be validated against the device description schema).
//
// A grammar is kept only where using it gives exactly what loading the schema during the parse gives: the
// schema loads without any warning or error (those a parse must report for each document), declares no
// target namespace (a parse reports that as an error), and its path names the same file whether it is read as
// a file name or as a location that a document names (absolute and without '%', which a location reads as an
// escape). Every other schema is left to each parse, as without the cache.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <optional>
#include <string>

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

class SchemaGrammarCache {
  public:
    // Makes ready for a parse validated against `schemaPath`: true when the pool holds its grammar for the
    // parse to use, false when the parse is to load the schema itself.
    bool Prepare(xercesc::XercesDOMParser& parser, const std::string& schemaPath);

  private:
    // Empties the pool: the next parse reads its schema again.
    void Forget(xercesc::XercesDOMParser& parser);

    std::optional<std::string> m_sSchemaPath;  // the schema the pool was last made ready for
    bool m_bHeld = false;                      // whether the pool holds its grammar
};
