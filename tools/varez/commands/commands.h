// The commands of the varez tool: for each, its help and the function that
// adds its arguments and options (cli/command.h). commands/table.cpp lists
// them in the order of the help, with what each needs. A command reports
// failure by throwing a Failure, or returns its exit status.
#ifndef VAREZ_TOOL_COMMANDS_COMMANDS_H
#define VAREZ_TOOL_COMMANDS_COMMANDS_H

#include <span>

#include "cli/command.h"
#include "cli/help_text.h"

namespace varez_tool {

// Every command, in the order the help lists them.
std::span<const CommandRow> CommandTable();

// show.cpp
extern const CommandHelp kShowHelp;
Run AddShow(CommandOptions& options);

// check.cpp
extern const CommandHelp kCheckHelp;
Run AddCheck(CommandOptions& options);

// import.cpp
extern const CommandHelp kImportHelp;
Run AddImport(CommandOptions& options);

// edit.cpp
extern const CommandHelp kEditHelp;
Run AddEdit(CommandOptions& options);

// diff.cpp
extern const CommandHelp kDiffHelp;
Run AddDiff(CommandOptions& options);

// merge.cpp
extern const CommandHelp kMergeHelp;
Run AddMerge(CommandOptions& options);

// change.cpp: the commands that change a file.
extern const CommandHelp kSelectHelp;
Run AddSelect(CommandOptions& options);
extern const CommandHelp kDeselectHelp;
Run AddDeselect(CommandOptions& options);
extern const CommandHelp kAddHelp;
Run AddAdd(CommandOptions& options);
extern const CommandHelp kRemoveHelp;
Run AddRemove(CommandOptions& options);
extern const CommandHelp kRenameHelp;
Run AddRename(CommandOptions& options);
extern const CommandHelp kSetHelp;
Run AddSet(CommandOptions& options);

// crypt.cpp: a file's form and key.
extern const CommandHelp kEncryptHelp;
Run AddEncrypt(CommandOptions& options);
extern const CommandHelp kDecryptHelp;
Run AddDecrypt(CommandOptions& options);
extern const CommandHelp kRekeyHelp;
Run AddRekey(CommandOptions& options);
extern const CommandHelp kKeyIdHelp;
Run AddKeyId(CommandOptions& options);

// key.cpp: the key file's housekeeping, key new and key list.
extern const CommandHelp kKeyHelp;
extern const CommandHelp kKeyNewHelp;
Run AddKeyNew(CommandOptions& options);
extern const CommandHelp kKeyListHelp;
Run AddKeyList(CommandOptions& options);

// help.cpp
extern const CommandHelp kHelpHelp;
Run AddHelp(CommandOptions& options);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_COMMANDS_COMMANDS_H
