// varez select FILE FACTORY LIBPART [--cell CELL] [--keep-backup]: selects
// one library part of a factory part and writes the file back in its own form
// (an encrypted file stays encrypted).
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/help_text.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "mapping/mapping.h"
#include "mapping/part_lookup.h"
#include "mapping/write_back.h"

namespace varez_tool {
namespace {

// Changes which library part is selected for one factory part and writes the mapping file back.
// AddSelectCommand registers the arguments, and its callback only stores a call to Select, which
// runs later. Select loads the document, looks up the factory part and checks the library part
// before it changes anything. If the selection is already as asked, it returns without writing.
// Otherwise it changes the document in memory and hands it to WriteBack with what the load
// reported about the file.
struct SelectOptions {
  std::string map;
  std::string factory;
  std::string cell;
  std::string library_part;
  bool keep_backup = false;
};

// Whether `name` is the one selected part of the list already.
bool AlreadySelected(QV_MapLibList& list, const std::string& name) {
  for (QV_MapLibPart* part : LibraryParts(list)) {
    // Each part must be selected exactly when it bears the name. With A and B both selected and A
    // asked for, A passes but B is selected under another name, so the result is false and the
    // file is rewritten with B deselected.
    if ((NameOf(*part) == name) != part->GetSelect()) return false;
  }
  return true;
}

int Select(const SelectOptions& options) {
  OwnedDocument owned;
  VAREZ& document = owned.get();
  const LoadedMapping loaded = LoadMapping(options.map, document, LoadPurpose::kChange);

  const FactoryEntry entry =
      RequireFactoryPart(document, options.map, options.factory, options.cell);
  const std::string label = FactoryLabel(options.factory, options.cell);
  // Has to come before AlreadySelected, which also returns true when no part has the name and none
  // is selected; a misspelled name would then be reported as already selected.
  RequireLibraryPart(entry, options.map, options.library_part);
  std::string library_part = options.library_part;
  if (AlreadySelected(*entry.parts, library_part)) {
    ReportDone(ShownPath(options.map) + ": " + Quoted(library_part) + " is already selected for " +
               label + "; nothing written");
    return kExitSuccess;
  }

  // The call below is given pointers to writable characters, which the const options cannot
  // provide, so it works on local copies. Without --cell the cell is passed as an empty string.
  std::string factory = options.factory;
  std::string cell = options.cell;
  document.SelectLibPartForFactory(factory.data(), cell.data(), library_part.data());
  const WriteOutcome outcome = WriteBack(loaded, document, options.keep_backup);
  ReportDone(ShownPath(options.map) + ": selected " + Quoted(library_part) + " for " + label +
             " (" + DescribeOutcome(outcome) + ")");
  return kExitSuccess;
}

const CommandHelp kSelectHelp = {
    "select",
    "select [--cell CELL] [--keep-backup] FILE FACTORY LIBPART",
    "Select a library part for a factory part and write the file back",
    "Selects LIBPART and deselects the other library parts of the factory part FACTORY (with\n"
    "the cell name CELL; none by default), then writes the file back in its own form, its\n"
    "version counted up. The previous file is copied to a time-stamped backup beside it, which\n"
    "is deleted afterwards unless --keep-backup is given. When LIBPART is selected already,\n"
    "nothing is written.",
    "  $ varez select board.map CAP_100N CAP_100N_B --cell SMD0603\n"
    "  board.map: selected \"CAP_100N_B\" for \"CAP_100N\" cell \"SMD0603\" (version 8, plain "
    "text)",
    true};

}  // namespace

void AddSelectCommand(CLI::App& app, Command& chosen, CommonOptions& common) {
  auto options = std::make_shared<SelectOptions>();
  CLI::App* select = AddCommand(app, kSelectHelp);
  select->add_option("FILE", options->map, "The mapping file (plain or encrypted)")->required();
  select->add_option("FACTORY", options->factory, "The factory part's name")->required();
  select->add_option("LIBPART", options->library_part, "The library part to select")->required();
  select->add_option("--cell", options->cell, "The factory part's cell name (default: none)")
      ->type_name("CELL");
  select->add_flag("--keep-backup", options->keep_backup,
                   "Keep the time-stamped copy of the previous file");
  AddKeyFileOption(*select, common.key_file);
  AddQuietOption(*select, common.quiet);
  // Parsing only records the choice. The stored call holds its own share of the options, so they
  // are still there when it runs.
  select->callback([options, &chosen] { chosen = [options] { return Select(*options); }; });
}

}  // namespace varez_tool
