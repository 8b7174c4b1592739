// What a configuration tree holds, read by the plug-in's own configuration reader without a target: the
// device descriptions that veloBurnConfig.xml lists, with their identification, parts and banks, and the
// algorithm libraries of veloBurnLibraries.xml with their versions. For a host that shows what a tree
// supports.
#pragma once

#include <string>
#include <vector>

#include "config/ConfigRecords.h"

namespace layout {

struct DescribedPart {
    std::string sName;  // empty: the DefaultPart, which applies when no part matches
    std::vector<FlashBank> vBanks;
};

struct DescriptionSummary {
    std::string sFile;   // as veloBurnConfig.xml names it
    std::string sError;  // why the file could not be read to its end; then nothing below is filled
    std::string sDeviceId;
    std::string sCoreType;
    std::string sLibrary;
    std::vector<DescribedPart> vParts;  // the Part elements in order, then the DefaultPart if there is one
};

struct TreeContents {
    std::vector<DescriptionSummary> vDescriptions;
    std::vector<LibraryInfo> vLibraries;
    // What validating the files found without stopping the reading, one text per finding.
    std::vector<std::string> vWarnings;
};

// `treeDirectory` holds configs/ and schemas/ and ends in a separator; the XML platform is initialised.
// Throws std::runtime_error with the reader's text when veloBurnConfig.xml cannot be read; a description or
// library list that cannot be read is named in the result instead.
TreeContents ReadTreeContents(const std::string& treeDirectory);

}  // namespace layout
