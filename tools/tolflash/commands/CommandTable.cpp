// The table from command name to command. Each command fills its typed result; the table writes it into the
// command's JSON fields, also when the command fails (what was found out before), and after a success into
// the closing summary.
#include "Commands.h"

#include <map>

#include "BlankCheckCommand.h"
#include "CommandResults.h"
#include "EraseCommand.h"
#include "GdbProxyCommand.h"
#include "InfoCommand.h"
#include "ListCommand.h"
#include "LoadResult.h"
#include "ProfileCommand.h"
#include "ProgramCommand.h"
#include "ReadCommand.h"
#include "ResetCommand.h"

namespace tolflash {
namespace {

using Command = void (*)(const Invocation&, const SettingLayers&, Console&, CommandResult&);

template <typename Result>
using TypedCommand = void (*)(const Invocation&, const SettingLayers&, Console&, Result&);

template <typename Result, TypedCommand<Result> run>
void Written(const Invocation& invocation, const SettingLayers& layers, Console& console,
             CommandResult& written) {
    Result result;
    try {
        run(invocation, layers, console, result);
    } catch (...) {
        written.fields = JsonFields(result);
        throw;
    }
    written.fields = JsonFields(result);
    written.sSummary = SummaryText(result);
}

}  // namespace

void RunCommand(const Invocation& invocation, const SettingLayers& layers, Console& console,
                CommandResult& result) {
    static const std::map<std::string, Command> commands = {
        {"info", Written<InfoResult, Info>},
        {"program", Written<LoadResult, ProgramOrVerify>},
        {"verify", Written<LoadResult, ProgramOrVerify>},
        {"erase", Written<EraseResult, Erase>},
        {"blank-check", Written<BlankCheckResult, BlankCheck>},
        {"profile", Written<ProfileResult, Profile>},
        {"compare", Written<ProfileResult, Profile>},
        {"read", Written<ReadResult, Read>},
        {"reset", Written<ResetResult, ResetTarget>},
        {"list", Written<ListResult, List>},
        {"gdb-proxy", RunGdbProxy}};
    commands.at(invocation.sCommand)(invocation, layers, console, result);
}

}  // namespace tolflash
