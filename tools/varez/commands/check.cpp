// varez check FILE...: reads each file, names every line the reader skipped
// or could not take as FILE:LINE: reason, and reports what the file holds.
#include <memory>
#include <string>
#include <vector>

#include "cli/help_text.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/many_files.h"
#include "console/printable.h"
#include "io/file_access.h"
#include "io/input.h"
#include "mapping/died_writer.h"
#include "mapping/mapping.h"

namespace varez_tool {
namespace {

// Loads each named mapping file into a document of its own and turns the reader's diagnostics and
// the document's contents into one report and one verdict. AddCheck binds the options and returns
// a closure, which hands the paths to ForEachFile with CheckOne as the work for each. CheckOne
// collects the findings, judges them, counts what the document holds and prints; only then does it
// throw a Failure for a file that does not pass. The options sit behind a shared pointer because
// the closure reads them after AddCheck has returned.
struct CheckOptions {
  std::vector<std::string> maps;
  // Chooses the mode of the verdict only; the reader's findings are collected the same way with or
  // without it.
  bool lenient = false;
  bool ignore_integrity = false;
};

// Every result but the two named ones gets the last wording, EQV_RM_Failure included, which is the
// value CheckOne starts from.
const char* DescribeQuotes(EQV_RM_RetVal result) {
  switch (result) {
    case EQV_RM_Success:
      return "yes";
    case EQV_RM_NoQuotes:
      return "no";
    default:
      return "cannot tell (no records)";
  }
}

// What the integrity record of an encrypted file says, after its form.
std::string DescribeIntegrity(varez::Integrity integrity) {
  // Each text starts with a comma because CheckOne appends it straight to the form. A plain file
  // leaves the switch and adds nothing, so its line ends at "plain text". With no default case, a
  // compiler that warns about unhandled enumerators can point here when one is added.
  switch (integrity) {
    case varez::Integrity::kVerified:
      return ", integrity verified";
    case varez::Integrity::kNoRecord:
      return ", no integrity record (written by an older writer)";
    case varez::Integrity::kFailed:
      return ", integrity check FAILED (read with --ignore-integrity)";
    case varez::Integrity::kNotEncrypted:
      break;
  }
  return std::string();
}

void CheckOne(const std::string& path, bool lenient, IntegrityCheck integrity) {
  // A missing file may have been left by a writer that died, with its text
  // in a temporary file beside it.
  if (KindOf(path) == PathKind::kMissing) throw FileFailure(path, WhyMissing(path));
  // A new document for each call keeps the counts of one file out of the next. `document` refers
  // into `owned`, which has to stay in scope as long as it is used.
  OwnedDocument owned;
  VAREZ& document = owned.get();
  const LoadedMapping loaded = LoadMapping(path, document, LoadPurpose::kInspect, integrity);
  // Refers into `loaded`, so `loaded` must live to the end of the function.
  const varez::ReadDiagnostics& diagnostics = loaded.diagnostics;
  // A file whose integrity check fails never passes, whatever it holds.
  const bool intact = diagnostics.integrity() != varez::Integrity::kFailed;
  const std::string shown = ShownPath(path);
  // Every line the reader skipped or could not take, as compilers write
  // them: these are check's findings, on standard output.
  std::string out;
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    out += DescribeDiagnostic(shown, diagnostics.at(i)) + "\n";
  }
  // size() counts the diagnostics that can be listed, total() all that were found. With 120 found
  // and 100 listed, this adds "and 20 more". The comparison also keeps the unsigned subtraction
  // from wrapping.
  if (diagnostics.total() > diagnostics.size()) {
    out += shown + ": and " + std::to_string(diagnostics.total() - diagnostics.size()) + " more\n";
  }
  const bool passes = intact && diagnostics.Passes(lenient ? varez::CheckMode::kLenient
                                                           : varez::CheckMode::kStrict);

  // Only a placeholder: the query and the line that prints its result both depend on `regular`, so
  // this value is never shown unless the query itself returns it.
  EQV_RM_RetVal quotes = EQV_RM_Failure;
  // The quote check opens the file again: only a regular file allows that,
  // and only one whose integrity check holds.
  const bool regular = KindOf(path) == PathKind::kRegular && intact;
  if (regular) {
    // The call takes a pointer to writable characters, which the const `path` cannot give, so it
    // gets a copy.
    std::string target = path;
    quotes = document.DoesQvmContainQuotes(target.data(), loaded.info.encrypted);
  }
  std::size_t library_parts = 0;
  std::vector<std::string> unselected;
  std::size_t factory_parts = 0;
  // One pass fills all three results. Three factory parts with 2, 0 and 4 library parts give
  // factory_parts 3 and library_parts 6.
  for (const FactoryEntry& entry : FactoryParts(document)) {
    ++factory_parts;
    library_parts += static_cast<std::size_t>(entry.parts->Entries());
    if (!entry.parts->IsSelected()) {
      unselected.push_back(FactoryLabel(NameOf(*entry.part), CellOf(*entry.part)));
    }
  }
  const std::size_t blocks = document.Get_List().entries();

  // Built from total(), so problems too many to be listed are counted in the summary as well.
  const std::string problems = Counted(diagnostics.total(), "problem");
  // The failed integrity check comes first: such a file may have no diagnostics at all, and the
  // next branch would then call it read without errors.
  if (!intact) {
    out += shown + ": the integrity check failed" +
           (diagnostics.total() == 0 ? std::string() : "; what is left holds " + problems) + "\n";
  } else if (diagnostics.total() == 0) {
    out += shown + ": read without errors\n";
  } else if (passes) {
    out += shown + ": read, with " + problems + " that --lenient lets pass\n";
  } else {
    out += shown + ": " + problems + "\n";
  }
  if (!Quiet()) {
    out += "  form: " +
           (loaded.info.encrypted ? "encrypted with " + DescribeKey(loaded.info) : "plain text") +
           DescribeIntegrity(diagnostics.integrity()) + "\n";
    out += "  version: " + std::to_string(document.GetVersion()) + "\n";
    out += "  factory parts: " + std::to_string(factory_parts) + "\n";
    out += "  library parts: " + std::to_string(library_parts) + "\n";
    if (regular) out += std::string("  values in quotes: ") + DescribeQuotes(quotes) + "\n";
    // Both counts are unsigned, so the subtraction is made only when it cannot wrap. With 5 blocks
    // and 4 factory parts the line reports 1.
    if (blocks > factory_parts) {
      out += "  blocks that repeat an earlier factory part: " +
             std::to_string(blocks - factory_parts) + " (their library parts were joined)\n";
    }
    out += "  factory parts without a selected part: " + std::to_string(unselected.size()) + "\n";
    for (const std::string& label : unselected) out += "    " + label + "\n";
  } else if (passes) {
    // Under --quiet a passing file prints nothing, not even problems that --lenient let pass. A
    // failing one keeps its findings and summary line and loses only the details.
    out.clear();
  }
  // Printed before either throw below, so the findings come out for a failing file too.
  Out(out);
  // `passes` is false here as well, so this test must come first: the general message would give
  // only a count of problems, which can be zero.
  if (!intact) throw Failure("varez: " + shown + ": the integrity check failed");
  if (!passes) {
    // The hint only where it is true: a malformed record fails --lenient too.
    const bool lenient_passes = diagnostics.Passes(varez::CheckMode::kLenient);
    throw Failure("varez: " + shown + ": " + problems +
                  (!lenient && lenient_passes ? " (--lenient passes what the reader accepts)"
                                              : std::string()));
  }
}

}  // namespace

const CommandHelp kCheckHelp = {
    "check",
    "check [--lenient] [--ignore-integrity] [--quiet] FILE...",
    "Read mapping files, report every problem as FILE:LINE: reason and what each file holds",
    "For each file: every line the reader skips or cannot take (an unknown tag, a value that\n"
    "does not split, a control byte, a repeated part, two selected parts, a missing version or\n"
    "a text cut short), then its form (plain, or encrypted and under which key, and whether\n"
    "its integrity record verified or it has none, as an older writer wrote it), its version,\n"
    "how many factory parts and library parts it holds, whether its values are quoted, and\n"
    "which factory parts have no selected part. A file fails on any problem; --lenient fails\n"
    "it only where the library's reader fails (a malformed record), as hosts read files. A\n"
    "file that is no mapping file, a damaged container, a failed integrity check and a wrong\n"
    "key fail either way; --ignore-integrity reads what the text of a file whose integrity\n"
    "check fails holds, with a warning, lists its problems and still fails it. A missing file\n"
    "fails too, naming the newest whole text that a writer that died left in a temporary file\n"
    "beside it, if any, and how to restore it. With several files, one failure does not stop\n"
    "the others.",
    "  $ varez check board.map\n"
    "  $ varez check --quiet maps/*.map && echo all good",
    false};

Run AddCheck(CommandOptions& options) {
  auto check = std::make_shared<CheckOptions>();
  CLI::App& command = options.command();
  options
      .AddFiles("FILE", &check->maps, "Mapping files (plain or encrypted; - for standard input)")
      ->required();
  command.add_flag("--lenient", check->lenient,
                   "Fail only where the reader fails, not on lines it skips");
  command.add_flag("--ignore-integrity", check->ignore_integrity,
                   "Read a file whose integrity check fails, with a warning (it still fails)");
  // The flag is translated inside the closure because it has not been parsed yet while AddCheck
  // runs.
  return [check] {
    const IntegrityCheck integrity =
        check->ignore_integrity ? IntegrityCheck::kIgnore : IntegrityCheck::kRequire;
    return ForEachFile(check->maps,
                       [&](const std::string& map) { CheckOne(map, check->lenient, integrity); });
  };
}

}  // namespace varez_tool
