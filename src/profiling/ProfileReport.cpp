// The profiling results: read from the algorithm's result table, formatted as the text report with the
// device's identification header, shown line by line in verbose mode and written to the report file.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <boost/date_time/c_time.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/tokenizer.hpp>

#include "boundary/FlashTolvaric.h"
#include "common/TextFormat.h"
#include "tolvaric/PropertyNames.h"

namespace {

constexpr uint16_t kResultPage = 0;
constexpr uint32_t kRecordSize = sizeof(ProfileRecord);
// The results are read in 16-bit units, so one record counts as 44 / 2 = 22 of them.
constexpr uint64_t kRecordUnits = kRecordSize / 2;

// Header area of the device: identification of the die and the symbolization text.
constexpr uint32_t kAsicAddress = 0xF0080160;
constexpr uint32_t kLotAddress = 0xF0080164;
constexpr uint32_t kFlowAddress = 0xF0080168;
constexpr uint32_t kWaferAddress = 0xF008016B;
constexpr uint32_t kXAddress = 0xF008016C;
constexpr uint32_t kYAddress = 0xF008016E;
constexpr uint32_t kSymbolizationAddress = 0xF00801E0;
constexpr size_t kSymbolizationLength = 256;

// Fills the value columns of a row without measurements, so that its note still lands under
// "Notes".
constexpr const char* kNoValues = ",,,,,,,,,,,,,,,,";
constexpr const char* kColumnNames =
    "Bank, Sector, VTIndex, VTMin, VTMax, VTBits, VTMean, VTStdDev, VTRefPV, VTRefRv, BccIndex, BccMin, "
    "BccMax, "
    "BccBit, BccMean, BccStdDev, BccRefEV, BccRefRI, Notes";

template <typename Field>
void ReverseBytes(Field& field) {
    static_assert(sizeof(Field) == 4, "only the 4-byte fields are reversed");
    unsigned char bytes[sizeof(Field)];
    // Copying through a byte array lets float and integer fields be reversed alike, without
    // reading a float through a pointer of another type. The bytes 11 22 33 44 become 44 33 22 11.
    std::memcpy(bytes, &field, sizeof bytes);
    std::reverse(std::begin(bytes), std::end(bytes));
    std::memcpy(&field, bytes, sizeof bytes);
}

// The 4-byte fields of a big-endian target's record, delivered as 16-bit units, come right by this reversal.
void ReverseWideFields(ProfileRecord& record) {
    ReverseBytes(record.VTBits);
    ReverseBytes(record.VTMean);
    ReverseBytes(record.VTStdDev);
    ReverseBytes(record.BccBit);
    ReverseBytes(record.BccMean);
    ReverseBytes(record.BccStdDev);
}

// Compares bytes rather than fields because a float with all bits set is a NaN and equals nothing,
// itself included. The pattern reads the same in both byte orders, so the earlier reversal does
// not disturb it.
bool IsReserved(const ProfileRecord& record) {
    unsigned char bytes[sizeof(ProfileRecord)];
    std::memcpy(bytes, &record, sizeof bytes);
    return std::all_of(std::begin(bytes), std::end(bytes), [](unsigned char byte) { return byte == 0xFF; });
}

// Looks at the measured fields only: VTIndex, VTRefPV and VTRefRv may hold values although the VT
// part was skipped.
bool VtSkipped(const ProfileRecord& r) {
    return r.VTMin == 0 && r.VTMax == 0 && r.VTBits == 0 && r.VTMean == 0 && r.VTStdDev == 0;
}

bool BccSkipped(const ProfileRecord& r) {
    return r.BccMin == 0 && r.BccMax == 0 && r.BccBit == 0 && r.BccMean == 0 && r.BccStdDev == 0;
}

// The sixteen values of a row, each followed by ", ", in the order of the column names.
void WriteValues(std::ostream& out, const ProfileRecord& r) {
    // The row order is not the record's order: the reference fields come after the standard
    // deviations. A change here must be matched in kColumnNames. Floats print with the stream's
    // default six significant digits.
    out << r.VTIndex << ", " << r.VTMin << ", " << r.VTMax << ", " << r.VTBits << ", " << r.VTMean << ", "
        << r.VTStdDev << ", " << r.VTRefPV << ", " << r.VTRefRv << ", " << r.BccIndex << ", " << r.BccMin
        << ", " << r.BccMax << ", " << r.BccBit << ", " << r.BccMean << ", " << r.BccStdDev << ", "
        << r.BccRefEV << ", " << r.BccRefRI << ", ";
}

void WriteRow(std::ostream& out, const SectorSelection& record, const ProfileRecord& result) {
    out << record.bank << ", " << record.sector << ", ";
    // The order of the tests matters. An absent sector is also unselected, so absence is asked
    // first to give the more exact note. The selection is asked before the record is looked at,
    // because ReadProfileResults also fetches records of unselected sectors that lie between
    // selected ones.
    if (!record.present) {
        out << kNoValues << "Sector not available in XML configuration";
    } else if (!record.selected) {
        out << kNoValues << "Sector not selected";
    } else if (IsReserved(result)) {
        out << kNoValues << "Reserved";
    } else if (VtSkipped(result) && BccSkipped(result)) {
        out << kNoValues << "Sector not available in hardware configuration";
    } else {
        WriteValues(out, result);
        // With one part skipped the row still shows all values, the skipped ones as 0, and the
        // note says why. A full measurement leaves the note empty.
        if (VtSkipped(result)) {
            out << "Sector skipped VTs because it was erased";
        } else if (BccSkipped(result)) {
            out << "Sector skipped BCCs because it was programmed (Alls 0s)";
        }
    }
    out << '\n';
}

// A number of the header area, read as one unit of 1 << log2Width bytes, in lowercase hexadecimal.
std::string HeaderNumber(FlashTolvaric& device, uint32_t address, uint32_t log2Width) {
    uint32_t value = 0;
    device.ReadTargetWord(address, value, log2Width, kResultPage);
    return FormatText("%x", value);
}

std::string Symbolization(FlashTolvaric& device) {
    char text[kSymbolizationLength] = {};
    device.ReadTargetMemory(text, kSymbolizationLength, kSymbolizationAddress, kResultPage, 1);
    // The device's text need not end in a zero byte, so the last one is forced to zero; at most
    // 255 characters are returned.
    text[kSymbolizationLength - 1] = '\0';
    return text;
}

// "2024-Mar-05 09:07:05"; a calendar time the C library cannot express as local time raises. The result is
// where the returned pointer says: without a reentrant localtime (Windows) it is the C library's own struct,
// and `storage` stays untouched.
std::string LocalTimeStamp(std::time_t calendarTime) {
    std::tm storage{};
    const std::tm* local = boost::date_time::c_time::localtime(&calendarTime, &storage);
    return boost::posix_time::to_simple_string(boost::posix_time::ptime_from_tm(*local));
}

}  // namespace

std::vector<ProfileRecord> FlashTolvaric::ReadProfileResults(const std::vector<SectorSelection>& selection) {
    // The size asked for covers the whole selection, not just the selected sectors: the 96 records
    // of BuildSectorSelection need 96 * 44 = 4224 bytes.
    const uint32_t table =
        GetSymbolArea("_oVBL_ValidationData", "The result table", uint64_t{kRecordSize} * selection.size());
    // One record for each selection entry, at the same index; the report and the comparison pair
    // them by that index. Records outside the span read below stay zero.
    std::vector<ProfileRecord> results(selection.size(), ProfileRecord{});
    const auto isSelected = [](const SectorSelection& record) { return record.selected; };
    const auto first = std::find_if(selection.begin(), selection.end(), isSelected);
    if (first != selection.end()) {
        // One read covers everything from the first to the last selected sector. With sectors 3
        // and 7 selected, firstIndex is 3 and count is 5, so 110 units are read from 132 bytes
        // into the table. The reverse search cannot come up empty, as a selected sector was found
        // above.
        const auto last = std::find_if(selection.rbegin(), selection.rend(), isSelected).base() - 1;
        const auto firstIndex = static_cast<uint32_t>(first - selection.begin());
        const auto count = static_cast<uint64_t>(last - first + 1);
        ReadTargetMemory(&results[firstIndex], count * kRecordUnits, table + kRecordSize * firstIndex,
                         kResultPage, 2);
    }
    if (m_bBigEndian) {
        std::for_each(results.begin(), results.end(), ReverseWideFields);
    }
    return results;
}

void FlashTolvaric::WriteProfileReport(bool verbose, const std::vector<ProfileRecord>& results,
                                       std::vector<SectorSelection> selection, bool compare) {
    const std::string path = GetStringProperty(tolvaric::kFlashProfileOutput);
    if (!verbose && path.empty()) {
        return;
    }
    const std::string text = FormatProfileReport(results, selection, !compare);
    if (verbose) {
        const boost::char_separator<char> lineFeed("\n");
        for (const std::string& line : boost::tokenizer<boost::char_separator<char>>(text, lineFeed)) {
            ShowMessage(line);
        }
    }
    if (path.empty()) {
        return;
    }
    std::ofstream report(path, compare ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    if (!report.is_open()) {
        throw std::runtime_error("Error opening " + path);
    }
    report << text;
}

std::string FlashTolvaric::FormatProfileReport(const std::vector<ProfileRecord>& results,
                                               const std::vector<SectorSelection>& selection,
                                               bool withHeader) {
    std::ostringstream report;
    if (withHeader) {
        report << FormatProfileHeader();
    }
    // Ends the column-name line, which FormatProfileHeader leaves open; without a header it is a
    // blank line before the appended rows.
    report << '\n';
    for (size_t i = 0; i < selection.size(); ++i) {
        // Needs at least as many results as selection entries, which ReadProfileResults provides.
        WriteRow(report, selection[i], results[i]);
    }
    return report.str();
}

std::string FlashTolvaric::FormatProfileHeader() {
    const std::string symbolization = Symbolization(*this);
    std::string header = "Configuration: " + m_sTargetName + "\n";
    header += "ASIC #: " + HeaderNumber(*this, kAsicAddress, 2) + "\n";
    header += "Flow Byte: 0x" + HeaderNumber(*this, kFlowAddress, 1) + "\n";
    header += "Lot: " + HeaderNumber(*this, kLotAddress, 2);
    header += ", Wafer: " + HeaderNumber(*this, kWaferAddress, 0);
    header += ", X: " + HeaderNumber(*this, kXAddress, 1);
    header += ", Y: " + HeaderNumber(*this, kYAddress, 1) + "\n";
    header += "Symbolization: " + symbolization + "\n";
    // The time is taken when the report is formatted, which in Profile is after the last sector's
    // run.
    header += "Profiled at: " + LocalTimeStamp(m_ProfileClock()) + "\n\n";
    return header + kColumnNames;
}
