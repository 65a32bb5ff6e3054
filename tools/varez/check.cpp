// varez check FILE...: reads each file and reports what it holds, or the
// first malformed line as FILE:LINE: reason.
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "failure.h"
#include "file_access.h"
#include "help.h"
#include "input.h"
#include "many_files.h"
#include "mapping.h"
#include "printable.h"

namespace varez_tool {
namespace {

// CLI11 fills maps during the parse and ForEachFile reads it afterwards, so the object has to
// outlive the function that registers the command.
struct CheckOptions {
  std::vector<std::string> maps;
};

// The default case takes in every other result, EQV_RM_Failure included, which is also the value
// CheckOne starts from.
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

// Gathers everything first and prints with a single Out call at the end, so a load that ends in an
// exception leaves no partial report behind.
void CheckOne(const std::string& path) {
  OwnedDocument owned;
  VAREZ& document = owned.get();
  const LoadedMapping loaded = LoadMapping(path, document, LoadPurpose::kRead);
  EQV_RM_RetVal quotes = EQV_RM_Failure;
  // The quote check opens the file again: only a regular file allows that.
  const bool regular = KindOf(path) == PathKind::kRegular;
  if (regular) {
    // path is const, so a local copy supplies the writable buffer that data() hands to the call.
    std::string target = path;
    quotes = document.DoesQvmContainQuotes(target.data(), loaded.info.encrypted);
  }

  std::size_t libraryParts = 0;
  std::vector<std::string> unselected;
  std::size_t factoryParts = 0;
  // One pass collects both totals and the labels. Two entries holding 2 and 3 library parts give
  // factoryParts 2 and libraryParts 5.
  for (const FactoryEntry& entry : FactoryParts(document)) {
    ++factoryParts;
    libraryParts += static_cast<std::size_t>(entry.parts->Entries());
    if (!entry.parts->IsSelected()) {
      unselected.push_back(FactoryLabel(NameOf(*entry.part), CellOf(*entry.part)));
    }
  }
  const std::size_t blocks = document.Get_List().entries();

  // The file has already been loaded and walked here, so --quiet drops the report but not the
  // check itself.
  if (Quiet()) return;
  std::string out = ShownPath(path) + ": read without errors\n";
  out += "  form: " +
         (loaded.info.encrypted ? "encrypted with " + DescribeKey(loaded.info) : "plain text") +
         "\n";
  out += "  version: " + std::to_string(document.GetVersion()) + "\n";
  out += "  factory parts: " + std::to_string(factoryParts) + "\n";
  out += "  library parts: " + std::to_string(libraryParts) + "\n";
  if (regular) out += std::string("  values in quotes: ") + DescribeQuotes(quotes) + "\n";
  // Both counts are unsigned, so this test also keeps the subtraction from wrapping. With 5 blocks
  // and 3 factory parts the line says 2.
  if (blocks > factoryParts) {
    out +=
        "  blocks that repeat an earlier factory part: " + std::to_string(blocks - factoryParts) +
        " (their library parts were joined)\n";
  }
  out += "  factory parts without a selected part: " + std::to_string(unselected.size()) + "\n";
  for (const std::string& label : unselected) out += "    " + label + "\n";
  Out(out);
}

const CommandHelp kCheckHelp = {
    "check",
    "check [--quiet] FILE...",
    "Read mapping files and report what each holds, or its first malformed line",
    "For each file: its form (plain, or encrypted and under which key), its version, how many\n"
    "factory parts and library parts it holds, whether its values are quoted, and which factory\n"
    "parts have no selected part. A malformed line is reported as FILE:LINE: reason. With\n"
    "several files, one failure does not stop the others.",
    "  $ varez check board.map\n"
    "  $ varez check --quiet maps/*.map && echo all good",
    false};

}  // namespace

void AddCheckCommand(CLI::App& app, Command& chosen, CommonOptions& common) {
  // CLI11 keeps a reference to options->maps, which it writes after this function has returned.
  // The callback's copy of the shared pointer keeps that vector alive.
  auto options = std::make_shared<CheckOptions>();
  CLI::App* check = AddCommand(app, kCheckHelp);
  check
      ->add_option("FILE", options->maps,
                   "Mapping files (plain or encrypted; - for standard input)")
      ->required();
  AddKeyFileOption(*check, common.keyFile);
  AddQuietOption(*check, common.quiet);
  // The callback only stores the work in chosen; no file is read until chosen is called. The
  // stored function holds its own copy of options, while chosen is captured by reference and must
  // outlive the parse.
  check->callback(
      [options, &chosen] { chosen = [options] { return ForEachFile(options->maps, CheckOne); }; });
}

}  // namespace varez_tool
