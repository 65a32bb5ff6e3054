// varez show FILE [--json]: the factory parts in file order with their
// library parts; the selected ones are marked.
#include <memory>
#include <string>

#include "cli/help_text.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "console/progress.h"
#include "io/file_access.h"
#include "io/input.h"
#include "mapping/mapping.h"
#include "mapping/mapping_json.h"
#include "varez/diagnostics.h"

namespace varez_tool {
namespace {

// Prints a mapping as a readable listing, as JSON or as its plain text. AddShow returns a callable
// that runs Show, which picks the form. The text form goes through ShowText, which decodes the
// file's bytes without filling a document; the other two load a document first and print from its
// records. The integrity choice made on the command line is passed along whichever form is
// printed.
struct ShowOptions {
  std::string map;
  bool json = false;
  bool text = false;
  bool ignore_integrity = false;

  // Turns the flag into the value that both LoadMapping and DecodeMapping take; unless the flag is
  // given, the check is required.
  IntegrityCheck integrity() const {
    return ignore_integrity ? IntegrityCheck::kIgnore : IntegrityCheck::kRequire;
  }
};

// Appends one line to the caller's buffer and prints nothing itself. The name and subseries are
// always there, even when the subseries is empty; the rest appears only when set. A selected user
// part gives, for example: * "CAP_A" subseries "X" user, indented by two blanks.
void PrintLibraryPart(QV_MapLibPart& part, std::string& out) {
  out += "  ";
  // An unselected part gets a blank in place of the star, so the names stay in one column.
  out += part.GetSelect() ? '*' : ' ';
  out += ' ' + Quoted(NameOf(part)) + " subseries " + Quoted(part.GetSubSeriesName());
  if (part.GetIsUser()) out += " user";
  if (part.GetIsObsolite()) out += " obsolete";
  const std::string generic_path = part.GetGenericPath();
  if (!generic_path.empty()) out += " generic " + Quoted(generic_path);
  const std::string path = PathOf(part);
  if (!path.empty()) out += " path " + Quoted(path);
  const std::string vendor = part.GetVendorCode();
  if (!vendor.empty()) out += " vendor " + Quoted(vendor);
  out += '\n';
}

// Prints factory part by factory part, so that memory stays within the
// document.
void PrintMapping(const std::string& path, VAREZ& document) {
  // The heading with the totals comes before the parts, so a first pass only counts and a second
  // one prints.
  std::size_t factory_parts = 0;
  std::size_t library_parts = 0;
  for (const FactoryEntry& entry : FactoryParts(document)) {
    ++factory_parts;
    library_parts += static_cast<std::size_t>(entry.parts->Entries());
  }
  Out(ShownPath(path) + ": version " + std::to_string(document.GetVersion()) + ", " +
      Counted(factory_parts, "factory part") + ", " + Counted(library_parts, "library part") +
      "\n");
  std::string out;
  Progress progress("listing " + ShownPath(path), "factory part");
  std::size_t listed = 0;
  for (const FactoryEntry& entry : FactoryParts(document)) {
    // Assigns where the later lines append: the buffer starts afresh for each factory part and
    // never holds more than one part's lines.
    out = FactoryLabel(NameOf(*entry.part), CellOf(*entry.part));
    const std::string factory_path = PathOf(*entry.part);
    if (!factory_path.empty()) out += " path " + Quoted(factory_path);
    // Tells a factory part without a selection apart at its heading, so the reader need not look
    // for a missing star below.
    if (!entry.parts->IsSelected()) out += " (nothing selected)";
    out += '\n';
    for (QV_MapLibPart* part : LibraryParts(*entry.parts)) PrintLibraryPart(*part, out);
    // A factory part's heading and its library parts go out in one call, before the progress count
    // moves on.
    Out(out);
    progress.Update(++listed);
  }
}

// The file's plain text as it stands (decrypted, without its integrity
// record), for git's textconv and for reading: stable and line-oriented.
int ShowText(const std::string& path, IntegrityCheck integrity) {
  // Told apart before the read, so that a missing file and a directory each get a message of their
  // own.
  const PathKind kind = KindOf(path);
  if (kind == PathKind::kMissing) throw FileFailure(path, "no such file");
  if (kind == PathKind::kDirectory) throw FileFailure(path, "is a directory, not a mapping file");
  // The decoded text is printed directly and not formatted again from records, so its order and
  // layout remain those of the file.
  Out(DecodeMapping(path, ReadAllBytes(path), integrity));
  return kExitSuccess;
}

int Show(const ShowOptions& options) {
  // Checked before the file is opened, so contradictory flags are a usage error even when the file
  // does not exist.
  if (options.json && options.text) throw UsageFailure("show: --json or --text, not both");
  if (options.text) return ShowText(options.map, options.integrity());
  OwnedDocument document;
  // The returned details of the file are not kept: they matter for writing back, and this command
  // only reads.
  LoadMapping(options.map, document.get(), LoadPurpose::kRead, options.integrity());
  if (options.json) {
    // The writer passes its text to this function, which prints each piece as it comes, so the
    // whole JSON need not be gathered here first.
    WriteMappingJson(document.get(), [](const std::string& text) { Out(text); });
  } else {
    PrintMapping(options.map, document.get());
  }
  return kExitSuccess;
}

}  // namespace

const CommandHelp kShowHelp = {
    "show",
    "show [--json | --text] [--ignore-integrity] FILE",
    "List the factory parts and their library parts; * marks the selected ones",
    "Every factory part once, in the order of the file, with its cell name and path, and under\n"
    "it its library parts in list order. Values are shown in double quotes as the file writes\n"
    "them; control characters as \\xHH. With --json, the same as JSON (docs/tool.md gives the\n"
    "form), which 'varez import' reads back. With --text, the file's plain text as it stands,\n"
    "decrypted (without its integrity record): git shows changes of encrypted files with it\n"
    "(docs/tool.md gives the setup: a .gitattributes line and git config\n"
    "diff.varez.textconv \"varez show --text\"). An encrypted file whose integrity check fails\n"
    "is refused; --ignore-integrity shows what its text holds as it stands, with a warning.",
    "  $ varez show board.map\n"
    "  $ varez show board.map --json > board.json\n"
    "  $ cat board.map | varez show -",
    false};

Run AddShow(CommandOptions& options) {
  // The options are filled in during parsing, after this function has returned; the callable
  // shares ownership so that they last until Show reads them.
  auto show = std::make_shared<ShowOptions>();
  CLI::App& command = options.command();
  options
      .AddFile("FILE", &show->map, "The mapping file (plain or encrypted; - for standard input)")
      ->required();
  command.add_flag("--json", show->json, "Print the mapping as JSON, for scripts");
  command.add_flag("--text", show->text,
                   "Print the file's plain text as it stands (decrypted), e.g. for git diff");
  command.add_flag("--ignore-integrity", show->ignore_integrity,
                   "Show a file whose integrity check fails, as it stands, with a warning");
  return [show] { return Show(*show); };
}

}  // namespace varez_tool
