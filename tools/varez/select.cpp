// varez select MAP FACTORY LIBPART [--cell CELL] [--keep-backup]: selects one
// library part of a factory part and writes the file back in its own form
// (an encrypted file stays encrypted).
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "failure.h"
#include "mapping.h"
#include "printable.h"

namespace varez_tool {
namespace {

struct SelectOptions {
  std::string map;
  std::string factory;
  std::string cell;
  std::string libraryPart;
  bool keepBackup = false;
};

// " (it has cells "A", "B")" when factory parts of that name exist with other
// cell names, so that the user sees which --cell to give.
std::string CellHint(VAREZ& document, const std::string& name) {
  std::string cells;
  for (const FactoryEntry& entry : FactoryParts(document)) {
    if (NameOf(*entry.part) != name) continue;
    cells += (cells.empty() ? "" : ", ") + Quoted(CellOf(*entry.part));
  }
  if (cells.empty()) return std::string();
  return "; factory parts of that name have the cells " + cells + " (give --cell)";
}

void Select(const SelectOptions& options) {
  OwnedDocument owned;
  VAREZ& document = owned.get();
  const varez::FileInfo info = LoadMapping(options.map, document);

  const FactoryEntry entry = FindFactoryPart(document, options.factory, options.cell);
  const std::string label = FactoryLabel(options.factory, options.cell);
  if (entry.part == nullptr) {
    throw FileFailure(
        options.map,
        "no factory part " + label + CellHint(document, options.factory) + "; nothing was changed");
  }
  std::string libraryPart = options.libraryPart;
  if (libraryPart.size() >= QV_MAP_NAME_SIZE || entry.parts->Find(libraryPart.data()) == nullptr) {
    throw FileFailure(options.map, "factory part " + label + " has no library part " +
                                       Quoted(libraryPart) + "; nothing was changed");
  }

  std::string factory = options.factory;
  std::string cell = options.cell;
  document.SelectLibPartForFactory(factory.data(), cell.data(), libraryPart.data());
  std::string target = options.map;
  if (!document.Write(target.data(), options.keepBackup, info.encrypted)) {
    throw FileFailure(options.map, "could not be written; it keeps its previous content");
  }
  std::cout << Printable(options.map) << ": selected " << Quoted(libraryPart) << " for " << label
            << " (version " << document.GetVersion() << ")\n";
}

}  // namespace

void AddSelectCommand(CLI::App& app, Command& chosen) {
  auto options = std::make_shared<SelectOptions>();
  CLI::App* select = app.add_subcommand(
      "select", "Select a library part for a factory part and write the file back");
  select->add_option("MAP", options->map, "The mapping file (plain or encrypted)")->required();
  select->add_option("FACTORY", options->factory, "The factory part's name")->required();
  select->add_option("LIBPART", options->libraryPart, "The library part to select")->required();
  select->add_option("--cell", options->cell, "The factory part's cell name (default: none)");
  select->add_flag("--keep-backup", options->keepBackup,
                   "Keep the time-stamped copy of the previous file");
  select->callback([options, &chosen] { chosen = [options] { Select(*options); }; });
}

}  // namespace varez_tool
