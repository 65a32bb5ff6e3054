// varez merge BASE OURS THEIRS: the changes from BASE to OURS and from BASE
// to THEIRS applied together (mapping/mapping_merge.h), written to OURS (or
// -o OUT) in OURS's form, as git runs a merge driver. Each conflict is
// reported and resolved to one side, or, on a plain result, marked in the
// text for an editor to resolve. Exits as git's merge drivers do: 0 merged
// cleanly, 1 merged with conflicts, 2 trouble (nothing written).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/help_text.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "io/file_stamp.h"
#include "io/input.h"
#include "io/output.h"
#include "mapping/conflict_markers.h"
#include "mapping/mapping.h"
#include "mapping/mapping_data.h"
#include "mapping/mapping_merge.h"
#include "mapping/write_back.h"
#include "os/os.h"
#include "varez/write_report.h"

namespace varez_tool {
namespace {

struct MergeOptions {
  std::string base;
  std::string ours;
  std::string theirs;
  std::string output;
  std::string name;
  bool take_ours = false;
  bool take_theirs = false;
  bool markers = false;
};

// The inputs of a merge as plain values, each read once and let go.
struct Inputs {
  MappingData base;
  MappingData ours;
  MappingData theirs;
  LoadedMapping ours_file;
  // Whether any of the three was encrypted: a plain result then holds
  // decrypted text.
  bool any_encrypted = false;
};

bool IsEmptyFile(const std::string& path) {
  if (KindOf(path) != PathKind::kRegular) return false;
  const os::FileFacts facts = os::Inspect(path);
  return facts.type == os::FileType::kRegular && facts.size == 0;
}

Inputs ReadInputs(const MergeOptions& options, bool in_place) {
  const int from_standard_input =
      (options.base == "-") + (options.ours == "-") + (options.theirs == "-");
  if (from_standard_input > 1) {
    throw UsageFailure("merge: only one of BASE, OURS and THEIRS can be standard input");
  }
  Inputs inputs;
  LoadedMapping loaded;
  // git gives an empty BASE when both sides added the file: the base is then
  // an empty mapping.
  if (!IsEmptyFile(options.base)) {
    inputs.base = LoadMappingData(options.base, LoadPurpose::kMerge, &loaded);
    inputs.any_encrypted = loaded.info.encrypted;
  }
  inputs.ours = LoadMappingData(options.ours, in_place ? LoadPurpose::kChange : LoadPurpose::kMerge,
                                &inputs.ours_file);
  inputs.theirs = LoadMappingData(options.theirs, LoadPurpose::kMerge, &loaded);
  inputs.any_encrypted =
      inputs.any_encrypted || inputs.ours_file.info.encrypted || loaded.info.encrypted;
  return inputs;
}

// "1 change from ours", "2 changes from ours and 1 from theirs", "1 change
// from theirs and 2 made on both sides", "no changes".
std::string DescribeTally(const MergeTally& tally) {
  const std::pair<std::size_t, const char*> sources[] = {
      {tally.ours, "from ours"}, {tally.theirs, "from theirs"}, {tally.both, "made on both sides"}};
  std::vector<std::string> phrases;
  for (const auto& [count, source] : sources) {
    if (count == 0) continue;
    // The first names what is counted.
    phrases.push_back((phrases.empty() ? Counted(count, "change") : std::to_string(count)) + " " +
                      source);
  }
  if (phrases.empty()) return "no changes";
  std::string described = phrases[0];
  for (std::size_t i = 1; i < phrases.size(); ++i) {
    described += (i + 1 == phrases.size() ? " and " : ", ") + phrases[i];
  }
  return described;
}

// Writes the merge to `out`: encrypted (through the library's write, under
// OURS's key, which must be the write key), or plain text, with conflict
// markers when `marked`. Uses up the merge's factory parts.
StoredFile WriteMerge(MergedMapping& merged, MergeSide side, bool marked, const std::string& out,
                      const Inputs& inputs, bool in_place) {
  const LoadedMapping& ours = inputs.ours_file;
  if (in_place) {
    RequireWritable(ours);
  } else {
    RequireKeepsItsKey(ours);
  }
  const bool encrypted = ours.info.encrypted;
  std::string text;
  std::string reason;
  OwnedDocument document;
  if (marked) {
    if (!MarkedMergeText(merged, &text, &reason)) throw FileFailure(out, reason);
  } else {
    FillDocument(merged.TakeResolved(side), document.get());
    if (encrypted && !IsStreamTarget(out)) return StoreDocument(out, document.get(), true, false);
    if (!varez::FormatMappingText(document.get(), &text, &reason)) throw FileFailure(out, reason);
  }
  StoredFile stored;
  stored.version = merged.version + 1u;
  stored.form = encrypted ? "encrypted" : "plain text";
  if (IsStreamTarget(out)) {
    WriteTextToStream(out, text, encrypted);
    return stored;
  }
  // Plain text in one step, never more readable than OURS, and private when
  // it holds what an encrypted input kept secret.
  const bool ours_is_file = KindOf(ours.path) == PathKind::kRegular;
  varez::WriteReport report;
  if (!varez::WriteMappingText(out.c_str(), text.data(), text.size(), false,
                               ours_is_file ? ours.path.c_str() : nullptr, inputs.any_encrypted,
                               report)) {
    throw ToolFailure(DescribeFailedWrite(out, report, in_place));
  }
  return stored;
}

int Merge(const MergeOptions& options) {
  if (options.take_ours && options.take_theirs) {
    throw UsageFailure("merge: --ours or --theirs, not both");
  }
  const MergeSide side = options.take_theirs ? MergeSide::kTheirs : MergeSide::kOurs;
  const bool in_place = options.output.empty() || options.output == options.ours;
  const std::string out = in_place ? options.ours : options.output;
  // How messages name OURS (git's temporary copy of it has a name of no use
  // to the user, --name gives its place in the tree) and OUT.
  const std::string ours_name =
      options.name.empty() ? ShownPath(options.ours) : Printable(options.name);
  const std::string out_name = in_place ? ours_name : ShownOutput(out);

  Inputs inputs = ReadInputs(options, in_place);
  MergedMapping merged = MergeMappings(inputs.base, inputs.ours, inputs.theirs);
  // The merge holds what it needs of them.
  inputs.base = MappingData();
  inputs.ours = MappingData();
  inputs.theirs = MappingData();

  bool marked = options.markers && !merged.conflicts.empty();
  if (marked && inputs.ours_file.info.encrypted) {
    Warn(out_name + ": conflict markers never go into an encrypted file; each conflict is taken " +
         (side == MergeSide::kOurs ? "as ours has it" : "as theirs has it"));
    marked = false;
  }
  const StoredFile stored = WriteMerge(merged, side, marked, out, inputs, in_place);
  if (merged.conflicts.empty()) {
    ReportDone(out_name + ": merged " + DescribeTally(merged.tally) + " (" +
               DescribeStored(stored) + ")");
    return kExitSuccess;
  }
  std::string report;
  for (const std::string& conflict : merged.conflicts) {
    report += "varez: " + ours_name + ": " + conflict + "\n";
  }
  const std::string how = marked                     ? "marked in the file both ways"
                          : side == MergeSide::kOurs ? "each as ours has it"
                                                     : "each as theirs has it";
  const MergeTally& tally = merged.tally;
  const bool took_changes = tally.ours + tally.theirs + tally.both > 0;
  report += "varez: " + out_name + ": merged with " + Counted(merged.conflicts.size(), "conflict") +
            ", " + how + " (" + (took_changes ? "and " + DescribeTally(tally) + "; " : "") +
            DescribeStored(stored) + ")\n";
  ErrorLines(report);
  return kExitFailed;
}

}  // namespace

const CommandHelp kMergeHelp = {
    "merge",
    "merge [--ours | --theirs] [--conflict-markers] [--name NAME] [-o OUT] BASE OURS THEIRS",
    "Merge the changes from BASE to OURS and to THEIRS, as git's merge driver for mapping files",
    "Any of the three files may be plain or encrypted. The merge goes by meaning, not by lines:\n"
    "factory parts by name and cell, library parts by name, each field and flag on its own, and\n"
    "the selection of each factory part as one decision. What one side changed is taken; a\n"
    "conflict is a unit both sides changed differently, or one removed and the other changed.\n"
    "Each conflict is reported (OURS: factory part \"X\": selection: ours \"A\", theirs \"B\"\n"
    "(base \"C\")) and taken as OURS has it (--theirs: as THEIRS has it). --conflict-markers\n"
    "writes git's markers around the conflicting records of a plain result instead, for an\n"
    "editor to resolve; markers never go into an encrypted file. The result goes to OURS (or\n"
    "-o OUT, - for standard output) in OURS's form: plain, or encrypted under OURS's key.\n"
    "Factory parts and library parts come in OURS's order, those only THEIRS holds after them;\n"
    "the version is the larger of OURS's and THEIRS's plus one. A file that does not read stops\n"
    "the merge, and nothing is written. --name names OURS in the messages (git's %P, where OURS\n"
    "is git's temporary copy %A).",
    "  $ varez merge base.map board.map theirs.map\n"
    "  $ echo '*.map merge=varez' >> .gitattributes\n"
    "  $ git config merge.varez.driver \"varez merge %O %A %B\"",
    true,
    "Exit status (as git's merge drivers):\n"
    "  0  merged without a conflict\n"
    "  1  merged with conflicts: the result holds one side of each, or the markers\n"
    "  2  trouble: a file could not be read or written, or a usage error; nothing written\n"
    "  3  the result was written, but what followed failed (the report could not be printed)\n"};

Run AddMerge(CommandOptions& options) {
  auto merge = std::make_shared<MergeOptions>();
  CLI::App& command = options.command();
  command.add_option("BASE", merge->base, "The common ancestor's mapping file")->required();
  command.add_option("OURS", merge->ours, "Our mapping file; the result replaces it")->required();
  command.add_option("THEIRS", merge->theirs, "Their mapping file")->required();
  command
      .add_option("-o,--output", merge->output,
                  "Write the result there instead (- for standard output)")
      ->type_name("OUT");
  command.add_flag("--ours", merge->take_ours, "Take each conflict as OURS has it (the default)");
  command.add_flag("--theirs", merge->take_theirs, "Take each conflict as THEIRS has it");
  command.add_flag("--conflict-markers", merge->markers,
                   "Mark the conflicts in a plain result, both ways, for an editor");
  command.add_option("--name", merge->name, "How messages name OURS (git's %P)")->type_name("NAME");
  return [merge] {
    try {
      return Merge(*merge);
    } catch (const Failure& failure) {
      // As git's merge drivers and diff: a conflict is 1, trouble 2.
      if (failure.status() == kExitFailed) throw Failure(failure.what(), kExitUsage);
      throw;
    }
  };
}

}  // namespace varez_tool
