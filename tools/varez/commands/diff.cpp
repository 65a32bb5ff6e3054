// varez diff A B: how two mapping files differ, as factory parts, library
// parts and selections rather than as lines; plain or encrypted on either
// side. Exits as diff does: 0 when they hold the same mapping, 1 when not, 2
// when one cannot be read.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/help_text.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "mapping/mapping.h"
#include "mapping/mapping_data.h"

namespace varez_tool {
namespace {

struct DiffOptions {
  std::string before;
  std::string after;
};

MappingData Load(const std::string& path) {
  OwnedDocument document;
  LoadMapping(path, document.get(), LoadPurpose::kRead);
  return Snapshot(document.get());
}

std::string Selection(const FactoryPartData& factory) {
  std::string selected;
  for (const LibraryPartData& part : factory.library_parts) {
    if (part.selected) selected += (selected.empty() ? "" : ", ") + Quoted(part.name);
  }
  return selected.empty() ? std::string("nothing") : selected;
}

// "field "old" -> "new"" lines for every field that differs.
void CompareField(std::vector<std::string>& lines, const std::string& prefix, const char* field,
                  const std::string& before, const std::string& after) {
  if (before != after) {
    lines.push_back(prefix + field + " " + Quoted(before) + " -> " + Quoted(after));
  }
}

void CompareFlag(std::vector<std::string>& lines, const std::string& prefix, const char* field,
                 bool before, bool after) {
  if (before != after) {
    lines.push_back(prefix + field + (after ? " set" : " cleared"));
  }
}

void CompareLibraryPart(std::vector<std::string>& lines, const std::string& prefix,
                        const LibraryPartData& a, const LibraryPartData& b) {
  const std::string at = prefix + Quoted(a.name) + ": ";
  CompareField(lines, at, "subseries", a.subseries, b.subseries);
  CompareFlag(lines, at, "user", a.user, b.user);
  CompareFlag(lines, at, "obsolete", a.obsolete, b.obsolete);
  CompareField(lines, at, "generic path", a.generic_path, b.generic_path);
  CompareField(lines, at, "path", a.path, b.path);
  CompareField(lines, at, "vendor", a.vendor_code, b.vendor_code);
}

void CompareFactoryPart(std::vector<std::string>& lines, const FactoryPartData& a,
                        const FactoryPartData& b) {
  const std::string at = FactoryLabel(a.name, a.cell) + ": ";
  CompareField(lines, at, "path", a.path, b.path);
  std::map<std::string, const LibraryPartData*> in_b;
  for (const LibraryPartData& part : b.library_parts) in_b[part.name] = &part;
  std::map<std::string, const LibraryPartData*> in_a;
  for (const LibraryPartData& part : a.library_parts) {
    in_a[part.name] = &part;
    const auto found = in_b.find(part.name);
    if (found == in_b.end()) {
      lines.push_back(at + "- library part " + Quoted(part.name));
    } else {
      CompareLibraryPart(lines, at, part, *found->second);
    }
  }
  for (const LibraryPartData& part : b.library_parts) {
    if (in_a.count(part.name) == 0) lines.push_back(at + "+ library part " + Quoted(part.name));
  }
  const std::string before = Selection(a);
  const std::string after = Selection(b);
  if (before != after) lines.push_back(at + "selected " + before + " -> " + after);
}

int Diff(const DiffOptions& options) {
  MappingData a;
  MappingData b;
  try {
    a = Load(options.before);
    b = Load(options.after);
  } catch (const Failure& failure) {
    // As diff: trouble is status 2, a difference 1.
    throw Failure(failure.what(), kExitUsage);
  }
  std::vector<std::string> lines;
  if (a.version != b.version) {
    lines.push_back("version " + std::to_string(a.version) + " -> " + std::to_string(b.version));
  }
  using Key = std::pair<std::string, std::string>;
  std::map<Key, std::size_t> in_b;
  for (std::size_t i = 0; i < b.factory_parts.size(); ++i) {
    in_b[{b.factory_parts[i].name, b.factory_parts[i].cell}] = i;
  }
  std::map<Key, std::size_t> in_a;
  std::vector<std::size_t> order;  // B's positions of the common parts, in A's order
  for (std::size_t i = 0; i < a.factory_parts.size(); ++i) {
    const FactoryPartData& part = a.factory_parts[i];
    in_a[{part.name, part.cell}] = i;
    const auto found = in_b.find({part.name, part.cell});
    if (found == in_b.end()) {
      lines.push_back("- factory part " + FactoryLabel(part.name, part.cell) + " (" +
                      Counted(part.library_parts.size(), "library part") + ")");
    } else {
      order.push_back(found->second);
      CompareFactoryPart(lines, part, b.factory_parts[found->second]);
    }
  }
  for (const FactoryPartData& part : b.factory_parts) {
    if (in_a.count({part.name, part.cell}) == 0) {
      lines.push_back("+ factory part " + FactoryLabel(part.name, part.cell) + " (" +
                      Counted(part.library_parts.size(), "library part") + ")");
    }
  }
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (order[i] < order[i - 1]) {
      lines.push_back("the factory parts are in another order");
      break;
    }
  }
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
  options.AddFile("A", &diff->before, "The first mapping file")->required();
  options.AddFile("B", &diff->after, "The second mapping file")->required();
  return [diff] { return Diff(*diff); };
}

}  // namespace varez_tool
