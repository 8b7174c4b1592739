// tolflash's options file: the reader gives settings or throws a usage error that names the file (and the
// line); nothing else leaves it. What it gives holds only known settings under their own names, flags as "1"
// or "0".
#include <string>

#include "FuzzCheck.h"
#include "OptionsFile.h"
#include "Settings.h"
#include "toolkit/ToolError.h"

namespace {

const std::string kSource = "fuzz.toml";

void CheckSettings(const tolflash::SettingValues& settings) {
    for (const auto& [name, value] : settings.values) {
        const tolflash::SettingSpec* spec = tolflash::FindSetting(name);
        FUZZ_CHECK(spec != nullptr && spec->pName == name,
                   "a setting that is not known by its name: " + name);
        FUZZ_CHECK(spec->kind != tolflash::SettingKind::kFlag || value == "1" || value == "0",
                   "flag " + name + " = " + value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        CheckSettings(tolflash::ReadOptionsText(fuzz::Text(data, size), kSource));
    } catch (const toolkit::ToolError& error) {
        FUZZ_CHECK(error.Code() == toolkit::ExitCode::kUsageError, error.what());
        FUZZ_CHECK(std::string(error.what()).rfind(kSource + ":", 0) == 0, error.what());
    }
    return 0;
}
