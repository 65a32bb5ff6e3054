// varez show FILE [--json]: the factory parts in file order with their
// library parts; the selected ones are marked.
#include <memory>
#include <string>

#include "commands.h"
#include "console.h"
#include "failure.h"
#include "help.h"
#include "mapping.h"
#include "mapping_data.h"
#include "mapping_json.h"
#include "printable.h"

namespace varez_tool {
namespace {

struct ShowOptions {
  std::string map;
  bool json = false;
};

void PrintLibraryPart(const LibraryPartData& part, std::string& out) {
  out += "  ";
  out += part.selected ? '*' : ' ';
  out += ' ' + Quoted(part.name) + " subseries " + Quoted(part.subseries);
  if (part.user) out += " user";
  if (part.obsolete) out += " obsolete";
  if (!part.genericPath.empty()) out += " generic " + Quoted(part.genericPath);
  if (!part.path.empty()) out += " path " + Quoted(part.path);
  if (!part.vendorCode.empty()) out += " vendor " + Quoted(part.vendorCode);
  out += '\n';
}

void PrintFactoryPart(const FactoryPartData& factory, std::string& out) {
  out += FactoryLabel(factory.name, factory.cell);
  if (!factory.path.empty()) out += " path " + Quoted(factory.path);
  bool selected = false;
  for (const LibraryPartData& part : factory.libraryParts) selected = selected || part.selected;
  if (!selected) out += " (nothing selected)";
  out += '\n';
  for (const LibraryPartData& part : factory.libraryParts) PrintLibraryPart(part, out);
}

void PrintMapping(const std::string& path, const MappingData& data) {
  std::size_t libraryParts = 0;
  for (const FactoryPartData& factory : data.factoryParts) {
    libraryParts += factory.libraryParts.size();
  }
  std::string out = ShownPath(path) + ": version " + std::to_string(data.version) + ", " +
                    Counted(data.factoryParts.size(), "factory part") + ", " +
                    Counted(libraryParts, "library part") + "\n";
  for (const FactoryPartData& factory : data.factoryParts) PrintFactoryPart(factory, out);
  Out(out);
}

int Show(const ShowOptions& options) {
  OwnedDocument document;
  LoadMapping(options.map, document.get(), LoadPurpose::kRead);
  const MappingData data = Snapshot(document.get());
  if (options.json) {
    Out(ToJson(data).dump(2) + "\n");
  } else {
    PrintMapping(options.map, data);
  }
  return kExitSuccess;
}

const CommandHelp kShowHelp = {
    "show",
    "show [--json] FILE",
    "List the factory parts and their library parts; * marks the selected ones",
    "Every factory part once, in the order of the file, with its cell name and path, and under\n"
    "it its library parts in list order. Values are shown in double quotes as the file writes\n"
    "them; control characters as \\xHH. With --json, the same as JSON (docs/tool.md gives the\n"
    "form), which 'varez import' reads back.",
    "  $ varez show board.map\n"
    "  $ varez show board.map --json > board.json\n"
    "  $ cat board.map | varez show -",
    false};

}  // namespace

void AddShowCommand(CLI::App& app, Command& chosen, CommonOptions& common) {
  auto options = std::make_shared<ShowOptions>();
  CLI::App* show = AddCommand(app, kShowHelp);
  show->add_option("FILE", options->map,
                   "The mapping file (plain or encrypted; - for standard input)")
      ->required();
  show->add_flag("--json", options->json, "Print the mapping as JSON, for scripts");
  AddKeyFileOption(*show, common.keyFile);
  AddQuietOption(*show, common.quiet);
  show->callback([options, &chosen] { chosen = [options] { return Show(*options); }; });
}

}  // namespace varez_tool
