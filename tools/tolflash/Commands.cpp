#include "Commands.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <map>

#include "ImageLoader.h"
#include "InfoReport.h"
#include "NumberText.h"
#include "Session.h"
#include "ToolError.h"
#include "boundary/TextFormat.h"

namespace tolflash {
namespace {

constexpr uint32_t kDefaultBlockSize = 0x10000;
constexpr uint32_t kReadChunk = 0x10000;

// Time and host calls of an operation, from the moment it is made on (the availability query and the image
// checks before it are not counted).
class Measurement {
  public:
    explicit Measurement(const ObservingHost& host)
        : m_host(host), m_ullCallsBefore(host.Statistics().ullCalls) {}
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    uint64_t HostCalls() const { return m_host.Statistics().ullCalls - m_ullCallsBefore; }

  private:
    const ObservingHost& m_host;
    uint64_t m_ullCallsBefore;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

std::string Sectors(uint64_t count) {
    return FormatText("%llu sector%s", static_cast<unsigned long long>(count), count == 1 ? "" : "s");
}

double KilobytesPerSecond(uint64_t bytes, double seconds) {
    return seconds > 0 ? static_cast<double>(bytes) / 1000 / seconds : 0;
}

// Sets the host properties for the command and makes the device ready.
FlashDriver& Prepare(Session& session, const std::string& command, const SettingValues& settings) {
    const DeviceDescription description = session.Describe();
    session.SetProperties(BuildHostProperties(command, settings, description.ErasableSectors()));
    return session.Connect();
}

// Runs `work`; keeps the flash contents afterwards whether it succeeded or not, since a board keeps what was
// written before a failure too.
void KeepingFlash(Session& session, const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        session.GetTarget().KeepFlashContents();
        throw;
    }
    session.GetTarget().KeepFlashContents();
}

void AddStatistics(const Measurement& measurement, const HostStatistics& statistics, CommandResult& result) {
    result.fields.insert("seconds", measurement.Seconds());
    result.fields.insert("hostCalls", static_cast<int64_t>(measurement.HostCalls()));
    result.fields.insert("erasedSectors", static_cast<int64_t>(statistics.RunsOf("erasew.alg")));
}

Image LoadRequestedImage(const Invocation& invocation, const SettingValues& settings) {
    ImageRequest request;
    request.sPath = invocation.sImage;
    if (settings.Has("format")) {
        request.format = ParseImageFormatName(settings.ValueOr("format", ""));
        if (!request.format) {
            throw UsageError("--format: expected elf, hex, srec or bin, not '" +
                             settings.ValueOr("format", "") + "'");
        }
    }
    if (settings.Has("base")) {
        request.base = static_cast<uint32_t>(ParseNumber(settings.ValueOr("base", ""), "--base"));
    }
    return LoadImage(request);
}

uint32_t BlockSize(const SettingValues& settings) {
    if (!settings.Has("block-size")) {
        return kDefaultBlockSize;
    }
    const auto size = static_cast<uint32_t>(ParseNumber(settings.ValueOr("block-size", ""), "--block-size"));
    if (size == 0) {
        throw UsageError("--block-size: must be at least 1");
    }
    return size;
}

void ProgramOrVerify(const Invocation& invocation, const SettingValues& settings, Console& console,
                     CommandResult& result) {
    const Image image = LoadRequestedImage(invocation, settings);
    const uint32_t blockSize = BlockSize(settings);
    Session session(settings, console);
    FlashDriver& driver = Prepare(session, invocation.sCommand, settings);
    const bool verifyOnly = invocation.sCommand == "verify" || settings.IsOn("verify-only");
    result.fields.insert("image", image.Source());
    result.fields.insert("bytes", static_cast<int64_t>(image.ByteCount()));
    const std::vector<ImageBlock> blocks = driver.FlashBlocks(image, blockSize);
    const Measurement measurement(session.Host());
    KeepingFlash(session, [&] { driver.Load(blocks, verifyOnly); });
    const double seconds = measurement.Seconds();
    const HostStatistics& statistics = session.Host().Statistics();
    const uint64_t verifyRuns = statistics.RunsOf("verifyw.alg") + statistics.RunsOf("fverifyw.alg");
    AddStatistics(measurement, statistics, result);
    result.fields.insert("verified", verifyRuns > 0);
    result.fields.insert("rateKBps", KilobytesPerSecond(image.ByteCount(), seconds));
    const auto bytes = static_cast<unsigned long long>(image.ByteCount());
    const double rate = KilobytesPerSecond(image.ByteCount(), seconds);
    if (verifyOnly) {
        result.sSummary = FormatText("verified %llu bytes in %.2f s (%.1f KB/s)", bytes, seconds, rate);
        return;
    }
    result.sSummary = FormatText("erased %s, programmed %llu bytes in %.2f s (%.1f KB/s), %s",
                                 Sectors(statistics.RunsOf("erasew.alg")).c_str(), bytes, seconds, rate,
                                 verifyRuns > 0 ? "verified" : "not verified");
}

void Erase(const Invocation& invocation, const SettingValues& settings, Console& console,
           CommandResult& result) {
    Session session(settings, console);
    FlashDriver& driver = Prepare(session, invocation.sCommand, settings);
    const Measurement measurement(session.Host());
    KeepingFlash(session, [&] { driver.Perform("Erase"); });
    AddStatistics(measurement, session.Host().Statistics(), result);
    result.sSummary =
        FormatText("erased %s in %.2f s", Sectors(session.Host().Statistics().RunsOf("erasew.alg")).c_str(),
                   measurement.Seconds());
}

void BlankCheck(const Invocation& invocation, const SettingValues& settings, Console& console,
                CommandResult& result) {
    Session session(settings, console);
    FlashDriver& driver = Prepare(session, invocation.sCommand, settings);
    const Measurement measurement(session.Host());
    driver.Perform("BlankCheck");
    AddStatistics(measurement, session.Host().Statistics(), result);
    result.sSummary = FormatText("blank check passed in %.2f s", measurement.Seconds());
}

void Profile(const Invocation& invocation, const SettingValues& settings, Console& console,
             CommandResult& result) {
    Session session(settings, console);
    FlashDriver& driver = Prepare(session, invocation.sCommand, settings);
    const Measurement measurement(session.Host());
    driver.Perform("Profile");
    const bool compare = invocation.sCommand == "compare";
    if (compare) {
        driver.Perform("ProfileAndCompare");
    }
    const HostStatistics& statistics = session.Host().Statistics();
    AddStatistics(measurement, statistics, result);
    const auto runs = static_cast<unsigned long long>(statistics.RunsOf("ProfDevice.alg"));
    result.fields.insert("sectorRuns", static_cast<int64_t>(runs));
    const std::string report = settings.ValueOr("profile-report", "");
    result.sSummary = compare
                          ? FormatText("profile comparison passed in %.2f s", measurement.Seconds())
                          : FormatText("profiled in %.2f s (%llu sector runs)", measurement.Seconds(), runs);
    if (!report.empty()) {
        result.sSummary += ", report in " + report;
    }
}

void Info(const Invocation&, const SettingValues& settings, Console& console, CommandResult& result) {
    Session session(settings, console);
    const DeviceDescription description = session.Describe();
    session.SetProperties(BuildHostProperties("info", settings, description.ErasableSectors()));
    session.Connect();
    ReportDeviceInfo(description, session.GetTarget().Name(), console, result.fields);
}

void Read(const Invocation& invocation, const SettingValues& settings, Console& console,
          CommandResult& result) {
    const auto address = static_cast<uint32_t>(ParseNumber(invocation.sAddress, "address"));
    const uint64_t length = ParseNumber(invocation.sLength, "length", (uint64_t{1} << 32) - address);
    std::ofstream file(invocation.sOutputFile, std::ios::binary);
    if (!file) {
        throw InputError(invocation.sOutputFile + ": cannot open the output file");
    }
    Session session(settings, console);
    std::vector<char> buffer(kReadChunk);
    for (uint64_t offset = 0; offset < length;) {
        const uint64_t count = std::min<uint64_t>(kReadChunk, length - offset);
        if (const char* error = session.Host().ReadMemory(buffer.data(), count, address + offset, 0, 1)) {
            throw ToolError(ExitCode::kTargetError,
                            FormatText("reading 0x%08X: %s", static_cast<uint32_t>(address + offset), error));
        }
        file.write(buffer.data(), static_cast<std::streamsize>(count));
        offset += count;
    }
    if (!file.flush()) {
        throw InputError(invocation.sOutputFile + ": cannot write the output file");
    }
    result.fields.insert("bytes", static_cast<int64_t>(length));
    result.sSummary =
        FormatText("read %llu bytes from 0x%08X into %s", static_cast<unsigned long long>(length), address,
                   invocation.sOutputFile.c_str());
}

}  // namespace

void RunCommand(const Invocation& invocation, const SettingValues& settings, Console& console,
                CommandResult& result) {
    using Command = void (*)(const Invocation&, const SettingValues&, Console&, CommandResult&);
    static const std::map<std::string, Command> commands = {{"info", Info},
                                                            {"program", ProgramOrVerify},
                                                            {"verify", ProgramOrVerify},
                                                            {"erase", Erase},
                                                            {"blank-check", BlankCheck},
                                                            {"profile", Profile},
                                                            {"compare", Profile},
                                                            {"read", Read}};
    commands.at(invocation.sCommand)(invocation, settings, console, result);
}

}  // namespace tolflash
