// The table of commands: every command of the tool, in the order of the
// help, with how it comes by its keys and which common options it takes. A
// new command is a file in commands/ and a row here.
#include "commands/commands.h"

namespace varez_tool {
namespace {

const CommandRow kKeyCommands[] = {
    {&kKeyNewHelp, KeyUse::kOwn, kEveryCommonOption, AddKeyNew},
    {&kKeyListHelp, KeyUse::kOwn, kEveryCommonOption, AddKeyList},
};

const CommandRow kCommands[] = {
    {&kShowHelp, KeyUse::kConfigured, kEveryCommonOption, AddShow},
    {&kCheckHelp, KeyUse::kConfigured, kEveryCommonOption, AddCheck},
    {&kSelectHelp, KeyUse::kConfigured, kEveryCommonOption, AddSelect},
    {&kImportHelp, KeyUse::kConfigured, kEveryCommonOption, AddImport},
    {&kEditHelp, KeyUse::kConfigured, kEveryCommonOption, AddEdit},
    {&kDeselectHelp, KeyUse::kConfigured, kEveryCommonOption, AddDeselect},
    {&kAddHelp, KeyUse::kConfigured, kEveryCommonOption, AddAdd},
    {&kRemoveHelp, KeyUse::kConfigured, kEveryCommonOption, AddRemove},
    {&kRenameHelp, KeyUse::kConfigured, kEveryCommonOption, AddRename},
    {&kSetHelp, KeyUse::kConfigured, kEveryCommonOption, AddSet},
    {&kDiffHelp, KeyUse::kConfigured, kEveryCommonOption, AddDiff},
    {&kMergeHelp, KeyUse::kConfigured, kEveryCommonOption, AddMerge},
    {&kEncryptHelp, KeyUse::kConfigured, kEveryCommonOption, AddEncrypt},
    {&kDecryptHelp, KeyUse::kConfigured, kEveryCommonOption, AddDecrypt},
    {&kRekeyHelp, KeyUse::kConfigured, kEveryCommonOption, AddRekey},
    {&kKeyIdHelp, KeyUse::kNone, kNoCommonOptions, AddKeyId},
    {&kKeyHelp, KeyUse::kOwn, kEveryCommonOption, nullptr, kKeyCommands},
    {&kHelpHelp, KeyUse::kNone, kNoCommonOptions, AddHelp, {}, false},
};

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommands; }

}  // namespace varez_tool
