/*
 * Reads a device's layout through the host and keeps the errors reported during the read beside
 * it. An observing host stands in front of the given one for that time and passes the reports to a
 * collector. The queries on the finished description need no host.
 */
#include "flashkit/DeviceDescription.h"

#include "config/AddressArea.h"
#include "config/DecimalNumber.h"
#include "flashkit/ObservingHost.h"

namespace flashkit {
namespace {

// Keeps what the plug-in's configuration load reports; the rest of what a host sees does not matter there.
class ReportCollector : public HostObserver {
  public:
    void OnMessage(const std::string&) override {}
    void OnReportedError(const std::string& text) override { m_vReported.push_back(text); }
    void OnBeginProgress(const std::string&) override {}
    void OnUpdateProgress(uint32_t, const std::string&) override {}
    void OnEndProgress() override {}

    const std::vector<std::string>& Reported() const { return m_vReported; }

  private:
    std::vector<std::string> m_vReported;
};

}  // namespace

std::vector<SectorId> DeviceDescription::ErasableSectors() const {
    std::vector<SectorId> sectors;
    for (const FlashSector& sector : vSectors) {
        // The number is tested before it is parsed, since "-1" is not an unsigned decimal. Sectors
        // of another type are left out as well.
        if (sector.sNumber != "-1" && sector.sType == "Flash") {
            sectors.push_back({ParseUnsignedDecimal(sector.sBank), ParseUnsignedDecimal(sector.sNumber)});
        }
    }
    return sectors;
}

bool DeviceDescription::InOtpArea(uint32_t address) const {
    for (const NamedFlashRange& area : vRanges) {
        if ((area.sName == "ProgramFlashOtp" || area.sName == "DataFlashOtp") &&
            InFlashRange(area.range, address)) {
            return true;
        }
    }
    return false;
}

DeviceDescription DescribeDevice(IFlashHost& host, const std::string& targetName,
                                 const std::string& cpuIsaName) {
    ReportCollector reports;
    ObservingHost observing(host, reports);
    DeviceDescription description;
    // Only the layout part of the description is assigned here. The errors are copied afterwards,
    // as the collector ends with this function.
    static_cast<layout::DeviceLayout&>(description) =
        layout::ReadDeviceLayout(observing, targetName, cpuIsaName);
    description.vReportedErrors = reports.Reported();
    return description;
}

}  // namespace flashkit
