// varez edit FILE: the mapping file's plain text in the user's editor, as
// the tools for encrypted text files do it. The text lives in a private
// scratch directory while it is edited (readable by the user alone, removed
// on every way out, signals included); the edited text is checked, and
// written back in the file's own form with the version counted up.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/help_text.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "io/file_access.h"
#include "io/file_stamp.h"
#include "io/input.h"
#include "io/paths.h"
#include "io/private_dir.h"
#include "mapping/conflict_markers.h"
#include "mapping/mapping.h"
#include "mapping/write_back.h"
#include "os/os.h"
#include "varez/diagnostics.h"

namespace varez_tool {
namespace {

struct EditOptions {
  std::string map;
  bool create = false;
  bool keep_backup = false;
};

// $VISUAL, else $EDITOR, else vi, as text tools choose the editor.
std::string ChosenEditor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    std::string value;
    if (os::GetEnvironment(variable, &value) && !value.empty()) return value;
  }
  return "vi";
}

// Why the edited text in `file` is no mapping text the tool will write,
// as FILE:LINE: reason lines naming the file being edited (strictly, as
// check judges it); empty when it is fine. Reads it into `document` (line
// ends as a file's: CR LF is taken). Sets *markers when conflict markers of
// a merge are among the problems.
std::string Problems(const std::string& shown, const std::string& file, VAREZ& document,
                     bool* markers) {
  varez::ReadDiagnostics diagnostics;
  varez::ReadMappingFile(document, file.c_str(), false, diagnostics);
  if (diagnostics.Passes(varez::CheckMode::kStrict)) return std::string();
  const std::string name = ShownPath(shown);
  if (diagnostics.open_result() != EQV_File_Success) {
    return "varez: " + name + ": " + Printable(diagnostics.open_reason()) + "\n";
  }
  std::string problems;
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    problems += "varez: " + DescribeDiagnostic(name, diagnostics.at(i)) + "\n";
    *markers = *markers || !ConflictMarkerOf(diagnostics.at(i)).empty();
  }
  return problems;
}

// Asks on the terminal whether to edit again. False when there is no
// terminal to ask (then the edit fails) or the answer is no.
bool AskAgain() {
  if (!os::StandardInputIsTerminal()) return false;
  ErrorLines("varez: edit again? [Y/n] ");
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer.empty() || answer[0] == 'y' || answer[0] == 'Y';
}

int Edit(const EditOptions& options) {
  const std::string& path = options.map;
  const PathKind kind = KindOf(path);
  LoadedMapping loaded;
  std::string original;
  unsigned version = 0;
  if (options.create) {
    if (kind != PathKind::kMissing) {
      throw FileFailure(path, "exists already; edit it without --new");
    }
    original = "Version: 0\n\n";
    loaded.path = path;
  } else {
    // A file that the reader does not take whole can be edited all the same:
    // mending it is what edit is for. Only its text must come out.
    if (kind == PathKind::kStream) {
      throw FileFailure(path, path == "-" ? "standard input cannot be changed in place"
                                          : "is not a regular file; it cannot be changed in place");
    }
    if (kind == PathKind::kMissing) throw FileFailure(path, "no such file (--new makes one)");
    if (kind == PathKind::kDirectory) throw FileFailure(path, "is a directory, not a mapping file");
    std::string bytes;
    loaded.path = path;
    loaded.stamp = ReadAndStamp(path, &bytes);
    std::string reason;
    if (varez::DecodeMappingBytes(bytes.data(), bytes.size(), &original, &reason) !=
        EQV_File_Success) {
      throw FileFailure(path, reason);
    }
    OwnedDocument current;
    varez::ReadMappingBytes(current.get(), bytes.data(), bytes.size(), loaded.diagnostics);
    loaded.info = FormOf(loaded.diagnostics);
    version = current.get().GetVersion();
    // Before any editing: a change never moves the file to another key.
    RequireKeepsItsKey(loaded);
  }

  PrivateDir scratch;
  const std::string name = Utf8(FsPath(path).filename());
  std::string file = scratch.Add(name.empty() ? "mapping.map" : name, original);
  const std::string editor = ChosenEditor();
  for (;;) {
    const os::EditorResult ran = os::RunEditor(editor, file);
    if (!ran.succeeded) {
      throw ToolFailure("the editor (" + editor + ") " + ran.failure + "; " + ShownPath(path) +
                        " was not changed");
    }
    const std::string edited = ReadAllBytes(file);
    if (edited == original) {
      ReportDone(ShownPath(path) + ": no changes; nothing written");
      return kExitSuccess;
    }
    OwnedDocument document;
    bool markers = false;
    const std::string problems = Problems(path, file, document.get(), &markers);
    if (problems.empty()) {
      if (options.create && KindOf(path) != PathKind::kMissing) {
        throw FileFailure(path, "was made by another program meanwhile; nothing written");
      }
      document.get().SetVersion(version);
      const StoredFile stored = options.create
                                    ? StoreDocument(path, document.get(), false, false)
                                    : WriteBack(loaded, document.get(), options.keep_backup);
      ReportDone(ShownPath(path) + ": written (" + DescribeStored(stored) + ")");
      return kExitSuccess;
    }
    ErrorLines(problems);
    if (!AskAgain()) {
      throw ToolFailure(std::string(markers ? "the conflict markers of a merge are still in the "
                                              "edited text"
                                            : "the edited text is not a mapping file the tool "
                                              "can write") +
                        "; " + ShownPath(path) + " was not changed");
    }
  }
}

}  // namespace

const CommandHelp kEditHelp = {
    "edit",
    "edit [--new] [--keep-backup] FILE",
    "Edit a mapping file's plain text in $VISUAL, $EDITOR or vi",
    "The text (decrypted, when the file is encrypted) is given to the editor in a private\n"
    "scratch directory, readable by you alone and removed when the command ends, also on an\n"
    "interrupt. When the editor exits, the text is checked: a malformed line is shown as\n"
    "FILE:LINE: reason, and you are asked to edit again (without a terminal to ask, the edit\n"
    "fails). An unchanged text writes nothing. Otherwise the file is written back in its own\n"
    "form (encrypted under its own key when it was encrypted), its version counted up, the\n"
    "previous text in a time-stamped backup that --keep-backup keeps. --new starts a new file\n"
    "from an empty mapping. The editor is run through the shell, as version control systems\n"
    "run it: EDITOR='code --wait' works.",
    "  $ varez edit board.map\n"
    "  $ EDITOR=nano varez edit --new parts.map",
    true};

Run AddEdit(CommandOptions& options) {
  auto edit = std::make_shared<EditOptions>();
  CLI::App& command = options.command();
  command.add_option("FILE", edit->map, "The mapping file (plain or encrypted)")->required();
  command.add_flag("--new", edit->create, "Start a new file from an empty mapping");
  command.add_flag("--keep-backup", edit->keep_backup,
                   "Keep the time-stamped copy of the previous file");
  return [edit] { return Edit(*edit); };
}

}  // namespace varez_tool
