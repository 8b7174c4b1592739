// Cost of one availability query, which reads the configuration tree again every time: a generated tree of 30
// device description files whose match is the last one listed (each candidate is read as far as its document
// element, the chosen one in full and validated, as the library list is). In the same run, xmllint validates
// in full every file the query reads, as often as whole parses of every candidate would (the device list,
// the 30 descriptions, the chosen one again and the library list); the ratio of the two times is the figure
// of interest.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <boost/filesystem.hpp>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "ScriptedHost.h"
#include "TempDirectory.h"
#include "boundary/FlashTolvaric.h"
#include "common/Platform.h"
#include "tolvaric/HostRegisterIds.h"

extern char** environ;

namespace {

constexpr int kDeviceFiles = 30;
constexpr uint32_t kDeviceId = 0x802AAD05;
const std::string kShippedTree = TOLVARIC_SHIPPED_TREE;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// The shipped schemas and library list with 30 copies of the shipped R4 big-endian description; only the last
// carries the device identifier of the target.
class GeneratedTree {
  public:
    GeneratedTree() {
        const std::string configs = kShippedTree + DirectoryPiece("configs");
        const std::string schemas = kShippedTree + DirectoryPiece("schemas");
        const std::string description = ReadText(configs + "TV57_R4BE.xml");
        std::string list = "<veloBurnConfig xmlns:xi=\"http://www.w3.org/2001/XInclude\">\n  <Devices>\n";
        for (int i = 1; i <= kDeviceFiles; ++i) {
            char name[32];
            char id[16];
            std::snprintf(name, sizeof name, "TV57_%02d.xml", i);
            std::snprintf(id, sizeof id, "0x%08X", i == kDeviceFiles ? kDeviceId : 0x80200005u + 0x100u * i);
            Write("configs/" + std::string(name), Replace(description, "0x802AAD05", id));
            list += std::string("    <xi:include href=\"") + name + "\"/>\n";
            m_vDeviceFiles.push_back(ConfigFile(name));
        }
        Write("configs/veloBurnConfig.xml", list + "  </Devices>\n</veloBurnConfig>\n");
        Write("configs/veloBurnLibraries.xml", ReadText(configs + "veloBurnLibraries.xml"));
        Write("schemas/veloBurnConfig.xsd", ReadText(schemas + "veloBurnConfig.xsd"));
    }

    std::string InstallDirectory() const {
        return m_directory.Path() + DirectoryPiece("tolvaric") + DirectoryPiece("flash");
    }
    std::string ConfigFile(const std::string& name) const {
        return InstallDirectory() + DirectoryPiece("configs") + name;
    }
    std::string Schema() const {
        return InstallDirectory() + DirectoryPiece("schemas") + "veloBurnConfig.xsd";
    }
    // The files one availability query parses, in its order.
    std::vector<std::string> ParsedFiles() const {
        std::vector<std::string> files{ConfigFile("veloBurnConfig.xml")};
        files.insert(files.end(), m_vDeviceFiles.begin(), m_vDeviceFiles.end());
        files.push_back(m_vDeviceFiles.back());
        files.push_back(ConfigFile("veloBurnLibraries.xml"));
        return files;
    }

  private:
    void Write(const std::string& relative, const std::string& text) const {
        m_directory.WriteFile("tolvaric/flash/" + relative, text);
    }

    test_support::TempDirectory m_directory;
    std::vector<std::string> m_vDeviceFiles;
};

const GeneratedTree& Tree() {
    static const GeneratedTree tree;
    return tree;
}

void BM_FlashAvailable(benchmark::State& state) {
    test_support::ScriptedHost host;
    host.SetRecording(false);
    host.SetInstallDirectory(Tree().InstallDirectory());
    host.SetBigEndian(true);
    host.SetRegister(tolvaric::kStatusRegisterId, tolvaric::kBigEndianStatusBit);
    host.WriteWord(kDeviceIdAddress, kDeviceId);
    host.WriteWord(0xFFFFE1F0, 0x02);
    FlashTolvaric device(&host, "TV57 board", "XR4ISA", "");
    for (auto _ : state) {
        if (!device.FlashAvailable() || device.m_sConfigFile != "TV57_30.xml") {
            state.SkipWithError("the generated device was not found");
            break;
        }
    }
}
BENCHMARK(BM_FlashAvailable)->Unit(benchmark::kMillisecond)->UseRealTime();

// One xmllint process validating the files of one query, its output discarded.
int RunXmllint(const std::vector<std::string>& files, const std::string& schema) {
    std::vector<std::string> arguments{"xmllint", "--noout", "--schema", schema};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "xmllint", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_XmllintSameFiles(benchmark::State& state) {
    const std::vector<std::string> files = Tree().ParsedFiles();
    for (auto _ : state) {
        if (RunXmllint(files, Tree().Schema()) != 0) {
            state.SkipWithError("xmllint failed or is not installed (Debian package libxml2-utils)");
            break;
        }
    }
}
BENCHMARK(BM_XmllintSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the runs as usual and keeps each benchmark's real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio() const {
        const auto ours = m_times.find("BM_FlashAvailable");
        const auto xmllint = m_times.find("BM_XmllintSameFiles");
        if (ours == m_times.end() || xmllint == m_times.end()) {
            std::printf("ratio: not available (a benchmark did not run)\n");
            return;
        }
        std::printf("FlashAvailable over %d device files (match last): %.3f ms per call\n", kDeviceFiles,
                    ours->second);
        std::printf("xmllint --noout --schema over the same %zu files: %.3f ms per run\n",
                    Tree().ParsedFiles().size(), xmllint->second);
        std::printf("ratio FlashAvailable / xmllint: %.2f\n", ours->second / xmllint->second);
    }

  private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    xercesc::XMLPlatformUtils::Initialize();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    xercesc::XMLPlatformUtils::Terminate();
    return 0;
}
