// varez diff A B: how two mapping files differ, as factory parts, library
// parts and selections rather than as lines; plain or encrypted on either
// side. Exits as diff does: 0 when they hold the same mapping, 1 when not, 2
// when one cannot be read.
#include <memory>
#include <string>
#include <vector>

#include "cli/help_text.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "mapping/mapping.h"
#include "mapping/mapping_compare.h"
#include "mapping/mapping_data.h"

namespace varez_tool {
namespace {

struct DiffOptions {
  std::string before;
  std::string after;
};

int Diff(const DiffOptions& options) {
  MappingData a;
  MappingData b;
  try {
    a = LoadMappingData(options.before, LoadPurpose::kRead);
    b = LoadMappingData(options.after, LoadPurpose::kRead);
  } catch (const Failure& failure) {
    // As diff: trouble is status 2, a difference 1.
    throw Failure(failure.what(), kExitUsage);
  }
  const std::vector<std::string> lines = MappingChanges(a, b);
  if (lines.empty()) return kExitSuccess;
  std::string out = "--- " + ShownPath(options.before) + "\n+++ " + ShownPath(options.after) + "\n";
  for (const std::string& line : lines) out += line + "\n";
  Out(out);
  return kExitFailed;
}

}  // namespace

const CommandHelp kDiffHelp = {
    "diff",
    "diff A B",
    "Show how two mapping files differ: factory parts, library parts, selections, fields",
    "Either file may be plain or encrypted (or - for standard input). Every difference is one\n"
    "line: \"+ factory part\" and \"- factory part\" for a factory part only B or only A holds;\n"
    "for one both hold, its library parts added (+) or removed (-), its selection, and every\n"
    "field that changed. Nothing is printed when the two hold the same mapping.",
    "  $ varez diff board.map board_20261223_101500.edm\n"
    "  --- board.map\n"
    "  +++ board_20261223_101500.edm\n"
    "  version 8 -> 7\n"
    "  \"DIODE_1\": selected \"DIODE_1_STD\" -> nothing",
    false,
    "Exit status (as diff):\n"
    "  0  the two files hold the same mapping\n"
    "  1  they differ\n"
    "  2  trouble: a file could not be read, or a usage error\n"};

Run AddDiff(CommandOptions& options) {
  auto diff = std::make_shared<DiffOptions>();
  CLI::App& command = options.command();
  command.add_option("A", diff->before, "The first mapping file")->required();
  command.add_option("B", diff->after, "The second mapping file")->required();
  return [diff] { return Diff(*diff); };
}

}  // namespace varez_tool
