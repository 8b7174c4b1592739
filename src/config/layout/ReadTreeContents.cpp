/*
 * Reads a whole tree with one reader: first the main file, then each description it lists, then
 * the library list. Each parse replaces the reader's document, so everything wanted from a file is
 * taken before the next is parsed. Only a failure of the main file throws.
 */
#include <stdexcept>

#include "common/Platform.h"
#include "config/TreeContents.h"
#include "config/XMLConfigReader.h"

namespace layout {
namespace {

std::vector<DescribedPart> ReadDescribedParts(XMLConfigReader& reader) {
    std::vector<PartInfo> parts;
    reader.ReadParts(parts);
    std::vector<DescribedPart> described;
    for (const PartInfo& part : parts) {
        // The part is entered before its banks are read, so a part without banks still appears,
        // with an empty list.
        described.push_back({part.sName, {}});
        // ReadBanks also delivers sectors, which the summary has no place for; they are dropped.
        std::vector<FlashSector> sectors;
        reader.ReadBanks(part.uiIndex, described.back().vBanks, sectors);
    }
    DescribedPart fallback;
    std::vector<FlashSector> sectors;
    if (reader.ReadBanks(kNoPartIndex, fallback.vBanks, sectors)) {
        described.push_back(std::move(fallback));
    }
    return described;
}

DescriptionSummary ReadDescription(XMLConfigReader& reader, const std::string& file) {
    DescriptionSummary summary;
    summary.sFile = file;
    summary.sError = reader.ParseFile(file, "veloBurnConfig.xsd");
    // The error stays in this summary, and the caller goes on with the next description.
    if (!summary.sError.empty()) {
        return summary;
    }
    summary.sDeviceId = reader.RootAttribute("DeviceId").value_or("");
    summary.sCoreType = reader.RootAttribute("CoreType").value_or("");
    summary.sLibrary = reader.RootAttribute("Library").value_or("");
    summary.vParts = ReadDescribedParts(reader);
    return summary;
}

}  // namespace

TreeContents ReadTreeContents(const std::string& treeDirectory) {
    XMLConfigReader reader(treeDirectory + DirectoryPiece("schemas"),
                           treeDirectory + DirectoryPiece("configs"));
    const std::string error = reader.ParseFile("veloBurnConfig.xml", "");
    if (!error.empty()) {
        throw std::runtime_error(error);
    }
    TreeContents contents;
    // The list is a separate vector of names, so the loop survives the parses inside it.
    for (const std::string& file : reader.ListedDeviceFiles()) {
        contents.vDescriptions.push_back(ReadDescription(reader, file));
    }
    reader.ParseFileForLookUp("veloBurnLibraries.xml", "veloBurnConfig.xsd");
    reader.ReadLibraries(contents.vLibraries);
    contents.vWarnings = reader.Diagnostics();
    return contents;
}

}  // namespace layout
