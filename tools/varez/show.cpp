// varez show MAP [--json]: the factory parts in file order with their library
// parts; the selected ones are marked.
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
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

void PrintLibraryPart(const LibraryPartData& part, std::ostream& out) {
  out << "  " << (part.selected ? '*' : ' ') << ' ' << Quoted(part.name) << " subseries "
      << Quoted(part.subseries);
  if (part.user) out << " user";
  if (part.obsolete) out << " obsolete";
  if (!part.genericPath.empty()) out << " generic " << Quoted(part.genericPath);
  if (!part.path.empty()) out << " path " << Quoted(part.path);
  if (!part.vendorCode.empty()) out << " vendor " << Quoted(part.vendorCode);
  out << '\n';
}

void PrintFactoryPart(const FactoryPartData& factory, std::ostream& out) {
  out << FactoryLabel(factory.name, factory.cell);
  if (!factory.path.empty()) out << " path " << Quoted(factory.path);
  bool selected = false;
  for (const LibraryPartData& part : factory.libraryParts) selected = selected || part.selected;
  if (!selected) out << " (nothing selected)";
  out << '\n';
  for (const LibraryPartData& part : factory.libraryParts) PrintLibraryPart(part, out);
}

void PrintMapping(const std::string& path, const MappingData& data, std::ostream& out) {
  std::size_t libraryParts = 0;
  for (const FactoryPartData& factory : data.factoryParts) {
    libraryParts += factory.libraryParts.size();
  }
  out << Printable(path) << ": version " << data.version << ", " << data.factoryParts.size()
      << " factory parts, " << libraryParts << " library parts\n";
  for (const FactoryPartData& factory : data.factoryParts) PrintFactoryPart(factory, out);
}

void Show(const ShowOptions& options) {
  OwnedDocument document;
  LoadMapping(options.map, document.get());
  const MappingData data = Snapshot(document.get());
  if (options.json) {
    std::cout << ToJson(data).dump(2) << '\n';
  } else {
    PrintMapping(options.map, data, std::cout);
  }
}

}  // namespace

void AddShowCommand(CLI::App& app, Command& chosen) {
  auto options = std::make_shared<ShowOptions>();
  CLI::App* show = app.add_subcommand(
      "show", "List the factory parts and their library parts; * marks the selected ones");
  show->add_option("MAP", options->map, "The mapping file (plain or encrypted)")->required();
  show->add_flag("--json", options->json, "Print the mapping as JSON, for scripts");
  show->callback([options, &chosen] { chosen = [options] { Show(*options); }; });
}

}  // namespace varez_tool
