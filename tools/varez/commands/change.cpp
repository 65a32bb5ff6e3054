// The commands that change a mapping file: select, deselect, add, remove,
// rename and set. Each names the factory part (FACTORY with --cell) and, where
// it concerns one, the library part; refuses a name the file does not hold
// with the near names; says what it changed; and writes nothing when nothing
// would change. The file is written back in its own form (an encrypted file
// stays encrypted under its key), the version counted up, through the
// library's backup.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/help_text.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "mapping/mapping.h"
#include "mapping/mapping_data.h"
#include "mapping/part_lookup.h"
#include "mapping/write_back.h"

namespace varez_tool {
namespace {

// What every change names: the file, the factory part, and whether the
// backup of the previous text stays.
struct Target {
  std::string map;
  std::string factory;
  // Empty stands for no cell name. Name and cell together identify a factory part, so two of them
  // may share a name and differ in the cell.
  std::string cell;
  bool keep_backup = false;
};

// Loads the file, lets `change` change the document and say what it did
// (empty: nothing to change, with `unchanged` saying why), and writes the file
// back when something changed.
int ChangeFile(const Target& target,
               const std::function<std::string(VAREZ&, std::string& unchanged)>& change) {
  // Owns the document for the whole call; `document` is only a reference into it, so `owned` has
  // to outlive every use below.
  OwnedDocument owned;
  VAREZ& document = owned.get();
  const LoadedMapping loaded = LoadMapping(target.map, document, LoadPurpose::kChange);
  std::string unchanged;
  // An exception thrown by `change` leaves before WriteBack is reached, so edits made to the
  // document up to that point never get to the file. The callbacks rely on this when they refuse a
  // request.
  const std::string done = change(document, unchanged);
  // The returned text is also the signal to write. A callback that altered the document must
  // return a non-empty description, or its edit is dropped and reported as "nothing written".
  if (done.empty()) {
    ReportDone(ShownPath(target.map) + ": " + unchanged + "; nothing written");
    return kExitSuccess;
  }
  // Writing comes before the report because the report describes the stored file, such as its new
  // version.
  const StoredFile stored = WriteBack(loaded, document, target.keep_backup);
  ReportDone(ShownPath(target.map) + ": " + done + " (" + DescribeStored(stored) + ")");
  return kExitSuccess;
}

std::string Label(const Target& target) { return FactoryLabel(target.factory, target.cell); }

// A copy of `part` named `name`.
QV_MapLibPart* Renamed(QV_MapLibPart& part, const std::string& name) {
  // The values are taken over field by field, so a field added to the library part class has to be
  // added here too, or a rename would lose it. The local strings provide writable buffers for the
  // constructor. `part` itself is left as it was, and the caller owns the result.
  std::string new_name = name;
  std::string path = PathOf(part);
  auto* fresh = new QV_MapLibPart(new_name.data(), path.data(), part.GetSelect(),
                                  part.GetSubSeriesName(), part.GetIsUser(), part.GetIsObsolite());
  fresh->SetGenericPath(part.GetGenericPath());
  fresh->SetVendorCode(part.GetVendorCode());
  fresh->SetSeriesName(part.GetSeriesName());
  fresh->SetSeries(part.GetSeries());
  return fresh;
}

// Puts `fresh` in the list where `old` stands, and deletes `old`.
void ReplaceInList(QV_MapLibList& list, QV_MapLibPart* old, QV_MapLibPart* fresh) {
  // Insert is given no position, so the place is kept by emptying the list and filling it again in
  // the order of this snapshot. With parts A, B, C and B as `old`, the list goes from A, B, C to
  // empty to A, fresh, C.
  const std::vector<QV_MapLibPart*> parts = LibraryParts(list);
  for (QV_MapLibPart* part : parts) list.Remove(part);
  for (QV_MapLibPart* part : parts) list.Insert(part == old ? fresh : part);
  // Deleted last, when the list no longer refers to it. The caller's pointer to `old` is dangling
  // from here on.
  delete old;
}

// ---- select ------------------------------------------------------------------

struct SelectOptions : Target {
  std::string library_part;
};

// Whether `name` is the one selected part of the list already.
bool AlreadySelected(QV_MapLibList& list, const std::string& name) {
  for (QV_MapLibPart* part : LibraryParts(list)) {
    // Fails in both directions: when the named part is not selected, and when any other part is.
    // If A and B are both selected and A is asked for, B gives false != true, so the selection
    // still runs and can clear B. A name that is not in the list must be ruled out beforehand:
    // with nothing selected, every comparison would agree and the result would be true.
    if ((NameOf(*part) == name) != part->GetSelect()) return false;
  }
  return true;
}

// Checks that both parts exist, leaves early if the selection is already as wanted, and otherwise
// has the document make the selection by name.
int Select(const SelectOptions& options) {
  return ChangeFile(options, [&](VAREZ& document, std::string& unchanged) -> std::string {
    const FactoryEntry entry =
        RequireFactoryPart(document, options.map, options.factory, options.cell);
    // Called for its check alone; the part it returns is not needed. It has to precede
    // AlreadySelected, which would answer true for an unknown name when nothing is selected.
    RequireLibraryPart(entry, options.map, options.library_part);
    if (AlreadySelected(*entry.parts, options.library_part)) {
      unchanged = Quoted(options.library_part) + " is already selected for " + Label(options);
      return std::string();
    }
    // The options are const here, so copies supply the writable character buffers passed to the
    // document.
    std::string factory = options.factory;
    std::string cell = options.cell;
    std::string library_part = options.library_part;
    document.SelectLibPartForFactory(factory.data(), cell.data(), library_part.data());
    return "selected " + Quoted(options.library_part) + " for " + Label(options);
  });
}

// ---- deselect ----------------------------------------------------------------

struct DeselectOptions : Target {
  std::string library_part;
};

// Works on a list of candidates, either every library part or just the named one, so one loop
// serves both forms of the command.
int Deselect(const DeselectOptions& options) {
  return ChangeFile(options, [&](VAREZ& document, std::string& unchanged) -> std::string {
    const FactoryEntry entry =
        RequireFactoryPart(document, options.map, options.factory, options.cell);
    std::vector<QV_MapLibPart*> parts;
    if (options.library_part.empty()) {
      parts = LibraryParts(*entry.parts);
    } else {
      parts.push_back(RequireLibraryPart(entry, options.map, options.library_part));
    }
    std::string names;
    for (QV_MapLibPart* part : parts) {
      // Parts that are not selected are skipped, so `names` lists only what really changed. It
      // doubles as the change flag: if it is still empty after the loop, the file is not written.
      if (!part->GetSelect()) continue;
      part->SetSelect(false);
      // The separator goes in front of every name but the first, giving for example "A", "B"
      // without a trailing comma.
      names += (names.empty() ? "" : ", ") + Quoted(NameOf(*part));
    }
    if (names.empty()) {
      // The two messages keep apart the case where no part at all was selected and the case where
      // only the named one was checked; others may still be selected then.
      unchanged = (options.library_part.empty()
                       ? "nothing is selected for " + Label(options)
                       : Quoted(options.library_part) + " is not selected for " + Label(options));
      return std::string();
    }
    return "deselected " + names + " for " + Label(options);
  });
}

// ---- add ---------------------------------------------------------------------

struct AddOptions : Target {
  std::string library_part;
  std::string factory_path;
  std::string subseries;
  std::string generic_path;
  std::string path;
  std::string vendor;
  bool user = false;
  bool obsolete = false;
  bool select = false;
};

// Adds the library part to an existing factory part, or creates the factory part around it when
// the name and cell are not found. The callback always returns a description, so it has no use for
// the `unchanged` argument.
int Add(const AddOptions& options) {
  // All values are checked against the field sizes before ChangeFile loads anything, so an unfit
  // value is refused whatever the file holds.
  RequireFieldValue(options.factory, QV_MAP_NAME_SIZE, "FACTORY");
  RequireFieldValue(options.cell, QV_MAP_NAME_SIZE, "--cell");
  RequireFieldValue(options.library_part, QV_MAP_NAME_SIZE, "LIBPART");
  RequireFieldValue(options.factory_path, QV_MAP_PATH_SIZE, "--factory-path");
  RequireFieldValue(options.subseries, QV_MAP_NAME_SIZE, "--subseries");
  RequireFieldValue(options.generic_path, QV_MAP_PATH_SIZE, "--generic-path");
  RequireFieldValue(options.path, QV_MAP_PATH_SIZE, "--path");
  RequireFieldValue(options.vendor, QV_MAP_NAME_SIZE, "--vendor");
  return ChangeFile(options, [&](VAREZ& document, std::string&) -> std::string {
    std::string name = options.library_part;
    LibraryPartData values;
    values.name = options.library_part;
    values.subseries = options.subseries;
    values.selected = options.select;
    values.user = options.user;
    values.obsolete = options.obsolete;
    values.generic_path = options.generic_path;
    values.path = options.path;
    values.vendor_code = options.vendor;
    // Allocated before it is known whether it can be used. Until one of the Insert calls below
    // takes it into a list, it belongs to this function, which is why both refusals delete it
    // before they throw.
    QV_MapLibPart* part = NewLibraryPart(values);
    FactoryEntry entry = FindFactoryPart(document, options.factory, options.cell);
    std::string done;
    // No such factory part: it is created with a list that already holds its first library part,
    // since a mapping file keeps no factory part without one.
    if (entry.part == nullptr) {
      std::string factory = options.factory;
      std::string cell = options.cell;
      std::string factory_path = options.factory_path;
      auto* list = new QV_MapLibList();
      list->Insert(part);
      document.Insert(new QV_MapFPart(factory.data(), cell.data(), factory_path.data(), false),
                      list);
      done = "added factory part " + Label(options) + " with library part " + Quoted(name);
    } else {
      // Names are unique within a factory part, as lookups go by name. This test comes before the
      // one for --factory-path, so a request that breaks both rules is told about the duplicate.
      if (entry.parts->Find(name.data()) != nullptr) {
        delete part;
        throw FileFailure(options.map, "factory part " + Label(options) + " has a library part " +
                                           Quoted(name) +
                                           " already (varez set changes it); nothing was changed");
      }
      // An existing factory part has a path already. Refusing the option keeps it from being
      // silently ignored; it is reported as a usage error because the command line, not the file,
      // has to change. An empty value counts as not given.
      if (!options.factory_path.empty()) {
        delete part;
        throw UsageFailure("add: --factory-path is for a new factory part; " + Label(options) +
                           " exists (varez set --path changes its path)");
      }
      entry.parts->Insert(part);
      done = "added library part " + Quoted(name) + " to " + Label(options);
    }
    // The new part was already created as selected, but other parts of an existing factory part
    // may be selected too. Selecting through the document clears those. It finds the part by name,
    // so this has to follow the insertion.
    if (options.select) {
      std::string factory = options.factory;
      std::string cell = options.cell;
      document.SelectLibPartForFactory(factory.data(), cell.data(), name.data());
      done += ", selected";
    }
    return done;
  });
}

// ---- remove ------------------------------------------------------------------

struct RemoveOptions : Target {
  std::string library_part;
};

// With LIBPART, takes one library part out of the list; without it, takes out the factory part and
// everything under it. Either way something is removed or an exception is thrown, so the result is
// never empty.
int Remove(const RemoveOptions& options) {
  return ChangeFile(options, [&](VAREZ& document, std::string&) -> std::string {
    const FactoryEntry entry =
        RequireFactoryPart(document, options.map, options.factory, options.cell);
    if (!options.library_part.empty()) {
      QV_MapLibPart* part = RequireLibraryPart(entry, options.map, options.library_part);
      // The count is tested after the name lookup, so a wrong name is reported as such even when
      // only one part is left.
      if (entry.parts->Entries() == 1) {
        throw FileFailure(options.map, Quoted(options.library_part) +
                                           " is the only library part of " + Label(options) +
                                           "; a mapping file keeps no factory part without one "
                                           "(remove the factory part itself); nothing was changed");
      }
      // Taken out of the list first and deleted afterwards, so that the list at no time points to
      // a deleted part.
      entry.parts->Remove(part);
      delete part;
      return "removed library part " + Quoted(options.library_part) + " from " + Label(options);
    }
    // The count, the list and the library part pointers are all gathered before document.Remove,
    // because `entry` describes a factory part that is gone after that call.
    const std::size_t parts = static_cast<std::size_t>(entry.parts->Entries());
    std::string factory = options.factory;
    std::string cell = options.cell;
    QV_MapLibList* list = entry.parts;
    std::vector<QV_MapLibPart*> library_parts = LibraryParts(*list);
    // The library's Remove takes the factory part out (and deletes it); its
    // list and library parts are the host's to delete.
    document.Remove(factory.data(), cell.data(), true);
    // Runs over the saved vector rather than the list, so deleting a part does not disturb the
    // iteration. The list goes last.
    for (QV_MapLibPart* part : library_parts) delete part;
    delete list;
    return "removed factory part " + Label(options) + " and its " + Counted(parts, "library part");
  });
}

// ---- rename ------------------------------------------------------------------

struct RenameOptions : Target {
  std::string new_name;
  std::string library_part;  // empty: the factory part is renamed
  // Has no value when --new-cell was not given, in which case Rename keeps the current cell name.
  std::optional<std::string> new_cell;
};

// Renames by replacement, for library parts and factory parts alike: a new object with the new
// name takes the place of the old one, which is then deleted. The order in the file and the other
// stored fields carry over.
int Rename(const RenameOptions& options) {
  RequireFieldValue(options.new_name, QV_MAP_NAME_SIZE, "NEW_NAME");
  if (options.new_cell) RequireFieldValue(*options.new_cell, QV_MAP_NAME_SIZE, "--new-cell");
  return ChangeFile(options, [&](VAREZ& document, std::string& unchanged) -> std::string {
    const FactoryEntry entry =
        RequireFactoryPart(document, options.map, options.factory, options.cell);
    if (!options.library_part.empty()) {
      // Library parts have no cell name of their own, so the option is refused here instead of
      // being ignored.
      if (options.new_cell) throw UsageFailure("rename: --new-cell is for a factory part");
      QV_MapLibPart* part = RequireLibraryPart(entry, options.map, options.library_part);
      // Must come before the search for a duplicate, which would otherwise find the part itself
      // and report a clash.
      if (options.new_name == options.library_part) {
        unchanged = Quoted(options.library_part) + " has that name already";
        return std::string();
      }
      std::string probe = options.new_name;
      if (entry.parts->Find(probe.data()) != nullptr) {
        throw FileFailure(options.map, Label(options) + " has a library part " +
                                           Quoted(options.new_name) +
                                           " already; nothing was changed");
      }
      // Renamed has finished reading the old part before ReplaceInList starts, so deleting the old
      // one there is no problem. `part` must not be used after this line.
      ReplaceInList(*entry.parts, part, Renamed(*part, options.new_name));
      return "renamed library part " + Quoted(options.library_part) + " of " + Label(options) +
             " to " + Quoted(options.new_name);
    }
    const std::string new_cell = options.new_cell ? *options.new_cell : options.cell;
    const std::string new_label = FactoryLabel(options.new_name, new_cell);
    // Both name and cell have to match for the request to be a no-op. Renaming CAP_100N to
    // CAP_100N while the cell goes from SMD0603 to SMD0402 passes this test and is carried out. As
    // with library parts, the test precedes the duplicate search so that a factory part does not
    // clash with itself.
    if (options.new_name == options.factory && new_cell == options.cell) {
      unchanged = Label(options) + " has that name already";
      return std::string();
    }
    if (FindFactoryPart(document, options.new_name, new_cell).part != nullptr) {
      throw FileFailure(options.map,
                        "a factory part " + new_label + " exists already; nothing was changed");
    }
    // Names are the keys of the document: the renamed factory part is a new
    // record put where the old one stood in the writing order.
    QV_MapFPart* old = entry.part;
    // The list is handed to the new record as it is, so the library parts and their selection are
    // not copied or touched.
    QV_MapLibList* list = entry.parts;
    std::string name = options.new_name;
    std::string cell = new_cell;
    std::string path = PathOf(*old);
    auto* fresh = new QV_MapFPart(name.data(), cell.data(), path.data(), old->IsSupportAlternate());
    // Saved before the removal, while the old record still marks the place the new one is to take.
    QVS_List order = document.Get_List();
    std::string old_name = options.factory;
    std::string old_cell = options.cell;
    // Passing false leaves the old record undeleted, unlike the true in Remove; it is deleted by
    // hand below. The removal comes before the insertion because the library list moves from one
    // record to the other.
    document.Remove(old_name.data(), old_cell.data(), false);
    document.Insert(fresh, list);
    // Insert is given no position, so the order is restored from the saved one. If it was A, B, C
    // and B is renamed, the rebuilt order is A, fresh, C, wherever Insert had put the new record.
    QVS_List rebuilt;
    for (unsigned i = 0; i < order.entries(); ++i) {
      QVS_Obj* key = order.at(i);
      rebuilt.insert(key == old ? fresh : key);
    }
    document.Set_List(rebuilt);
    // Only now is the old record out of both the document and its order, so this is the earliest
    // point to delete it.
    delete old;
    return "renamed factory part " + Label(options) + " to " + new_label;
  });
}

// ---- set ---------------------------------------------------------------------

struct SetOptions : Target {
  std::string library_part;
  std::optional<std::string> path;
  std::optional<std::string> generic_path;
  std::optional<std::string> vendor;
  std::optional<std::string> subseries;
  std::optional<bool> user;
  std::optional<bool> obsolete;
};

void Changed(std::vector<std::string>& changes, const char* field, const std::string& before,
             const std::string& after) {
  // Call this before the setter, while the old value can still be read. A differing value adds an
  // entry such as: vendor "K13" -> "K99". Equal values add nothing, and that is how Set learns
  // that nothing changed.
  if (before != after)
    changes.push_back(std::string(field) + " " + Quoted(before) + " -> " + Quoted(after));
}

// Rejects unusable combinations of options first, then applies each given field and collects a
// description of those that differ. An option without a value leaves its field alone.
int Set(const SetOptions& options) {
  if (options.path) RequireFieldValue(*options.path, QV_MAP_PATH_SIZE, "--path");
  if (options.generic_path)
    RequireFieldValue(*options.generic_path, QV_MAP_PATH_SIZE, "--generic-path");
  if (options.vendor) RequireFieldValue(*options.vendor, QV_MAP_NAME_SIZE, "--vendor");
  if (options.subseries) RequireFieldValue(*options.subseries, QV_MAP_NAME_SIZE, "--subseries");
  // Tests whether each option was given, not what it says: an optional<bool> holding false counts
  // as true here, so --no-user alone is a valid request.
  const bool part_fields = options.generic_path || options.vendor || options.subseries ||
                           options.user || options.obsolete;
  if (options.library_part.empty() && part_fields) {
    throw UsageFailure(
        "set: --generic-path, --vendor, --subseries, --user and --obsolete are fields of a "
        "library part: give --part LIBPART");
  }
  // Together with the test above, this guarantees that `path` has a value whenever no library part
  // is named. The callback depends on it when it dereferences `path` for the factory part.
  if (!part_fields && !options.path)
    throw UsageFailure("set: give a field to set; see 'varez help set'");
  return ChangeFile(options, [&](VAREZ& document, std::string& unchanged) -> std::string {
    const FactoryEntry entry =
        RequireFactoryPart(document, options.map, options.factory, options.cell);
    std::vector<std::string> changes;
    std::string what;
    if (options.library_part.empty()) {
      what = Label(options);
      Changed(changes, "path", PathOf(*entry.part), *options.path);
      std::string value = *options.path;
      // The setter runs even if the value is the same. That does no harm, since an empty `changes`
      // keeps the file from being written.
      entry.part->SetPath(value.data());
    } else {
      QV_MapLibPart* part = RequireLibraryPart(entry, options.map, options.library_part);
      what = Quoted(options.library_part) + " of " + Label(options);
      if (options.path) {
        Changed(changes, "path", PathOf(*part), *options.path);
        std::string value = *options.path;
        part->SetPath(value.data());
      }
      if (options.generic_path) {
        Changed(changes, "generic path", part->GetGenericPath(), *options.generic_path);
        std::string value = *options.generic_path;
        part->SetGenericPath(value.data());
      }
      if (options.vendor) {
        Changed(changes, "vendor", part->GetVendorCode(), *options.vendor);
        std::string value = *options.vendor;
        part->SetVendorCode(value.data());
      }
      if (options.subseries) {
        Changed(changes, "subseries", part->GetSubSeriesName(), *options.subseries);
        std::string value = *options.subseries;
        part->SetSubSeriesName(value.data());
      }
      // For the two flags the comparison decides both the report and the setter, so --user on a
      // part that is a user part already is no change.
      if (options.user && *options.user != part->GetIsUser()) {
        changes.push_back(*options.user ? "user set" : "user cleared");
        part->SetIsUser(*options.user);
      }
      if (options.obsolete && *options.obsolete != part->GetIsObsolite()) {
        changes.push_back(*options.obsolete ? "obsolete set" : "obsolete cleared");
        part->SetIsObsolite(*options.obsolete);
      }
    }
    // One differing field is enough to write the file. When every given value matches the current
    // one, the file and its version stay as they are.
    if (changes.empty()) {
      unchanged = what + " has those values already";
      return std::string();
    }
    return "set " + Joined(changes) + " of " + what;
  });
}

// ---- registration ------------------------------------------------------------

// The target option set: FILE, FACTORY, --cell and --keep-backup, followed by
// the common options, before the command's own.
void AddTarget(CommandOptions& options, Target& target) {
  // CLI11 fills positional arguments in the order they were added, so this has to run before a
  // command adds LIBPART or NEW_NAME. The options are bound to the fields of `target` by
  // reference, so it must still exist when the command line is parsed.
  CLI::App& command = options.command();
  options.AddFile("FILE", &target.map, "The mapping file (plain or encrypted)")->required();
  command.add_option("FACTORY", target.factory, "The factory part's name")->required();
  command.add_option("--cell", target.cell, "The factory part's cell name (default: none)")
      ->type_name("CELL");
  command.add_flag("--keep-backup", target.keep_backup,
                   "Keep the time-stamped copy of the previous file");
  options.AddCommonOptionsHere();
}

}  // namespace

// The values follow the member order of CommandHelp. `exit_status` is left at its null default, so
// with `writes` true AddCommand appends the exit statuses of a command that changes files.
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

const CommandHelp kDeselectHelp = {
    "deselect",
    "deselect [--cell CELL] FILE FACTORY [LIBPART]",
    "Deselect the library parts of a factory part (or one of them) and write the file back",
    "Without LIBPART, every selected library part of the factory part is deselected.",
    "  $ varez deselect board.map CAP_100N --cell SMD0603\n"
    "  board.map: deselected \"CAP_100N_A\" for \"CAP_100N\" cell \"SMD0603\" (version 8, plain "
    "text)",
    true};

// The doubled backslashes print as single ones. The quotes around the path are part of the
// example, as a shell would otherwise take the backslashes away.
const CommandHelp kAddHelp = {
    "add",
    "add [--cell CELL] [OPTIONS] FILE FACTORY LIBPART",
    "Add a library part to a factory part, or a new factory part with its first library part",
    "When the file holds no factory part FACTORY (with CELL), it is added at the end with\n"
    "--factory-path as its path. The library part gets the fields the options give.",
    "  $ varez add board.map R1 R1_0603 --factory-path 'C:\\lib\\fp\\r.fp' --subseries T --select\n"
    "  $ varez add board.map CAP_100N CAP_100N_C --cell SMD0603 --vendor K99",
    true};

// The rule in the details is the one Remove enforces when the list has a single entry left.
const CommandHelp kRemoveHelp = {
    "remove",
    "remove [--cell CELL] FILE FACTORY [LIBPART]",
    "Remove a factory part with its library parts, or one library part of it",
    "A factory part keeps at least one library part: its last one goes only with it.",
    "  $ varez remove board.map DIODE_1\n"
    "  $ varez remove board.map CAP_100N CAP_100N_B --cell SMD0603",
    true};

// The second example repeats the name on purpose: NEW_NAME is required, so changing just the cell
// means giving the old name again.
const CommandHelp kRenameHelp = {
    "rename",
    "rename [--cell CELL] [--new-cell CELL] [--part LIBPART] FILE FACTORY NEW_NAME",
    "Rename a factory part (name and cell name) or, with --part, one of its library parts",
    "A factory part keeps its place in the file and its library parts.",
    "  $ varez rename board.map DIODE_1 DIODE_2\n"
    "  $ varez rename board.map CAP_100N CAP_100N --cell SMD0603 --new-cell SMD0402\n"
    "  $ varez rename board.map CAP_100N --cell SMD0603 --part CAP_100N_B CAP_100N_X",
    true};

const CommandHelp kSetHelp = {
    "set",
    "set [--cell CELL] [--part LIBPART] [FIELDS] FILE FACTORY",
    "Set fields of a factory part (its path) or, with --part, of one of its library parts",
    "Library parts have --path, --generic-path, --vendor, --subseries, --user/--no-user and\n"
    "--obsolete/--no-obsolete; selection is select's and deselect's. A factory part's hint\n"
    "and support-alternate flag are not stored in mapping files, so there is nothing to set.",
    "  $ varez set board.map DIODE_1 --path 'C:\\lib\\fp\\diode2.fp'\n"
    "  $ varez set board.map CAP_100N --cell SMD0603 --part CAP_100N_A --vendor K13 --obsolete",
    true};

// The options are filled in by parsing, after this function has returned, so they live on the
// heap. The returned callable shares ownership and has to be kept until parsing is over and the
// command has run.
Run AddSelect(CommandOptions& options) {
  auto select = std::make_shared<SelectOptions>();
  AddTarget(options, *select);
  options.command()
      .add_option("LIBPART", select->library_part, "The library part to select")
      ->required();
  return [select] { return Select(*select); };
}

Run AddDeselect(CommandOptions& options) {
  auto deselect = std::make_shared<DeselectOptions>();
  AddTarget(options, *deselect);
  // Not required: when it is left out, the field stays empty, which Deselect takes to mean every
  // library part.
  options.command().add_option("LIBPART", deselect->library_part,
                               "The library part to deselect (default: every one)");
  return [deselect] { return Deselect(*deselect); };
}

// The two path options go to different objects: --factory-path to a factory part created by this
// command, --path to the library part.
Run AddAdd(CommandOptions& options) {
  auto add = std::make_shared<AddOptions>();
  AddTarget(options, *add);
  CLI::App& command = options.command();
  command.add_option("LIBPART", add->library_part, "The library part to add")->required();
  command.add_option("--factory-path", add->factory_path, "A new factory part's path")
      ->type_name("PATH");
  command.add_option("--subseries", add->subseries, "The subseries")->type_name("SUBSERIES");
  command.add_option("--generic-path", add->generic_path, "The generic path")->type_name("PATH");
  command.add_option("--path", add->path, "The library part's path")->type_name("PATH");
  command.add_option("--vendor", add->vendor, "The vendor code")->type_name("CODE");
  command.add_flag("--user", add->user, "Mark it as a user part");
  command.add_flag("--obsolete", add->obsolete, "Mark it obsolete");
  command.add_flag("--select", add->select, "Select it (and deselect the others)");
  return [add] { return Add(*add); };
}

Run AddRemove(CommandOptions& options) {
  auto remove = std::make_shared<RemoveOptions>();
  AddTarget(options, *remove);
  // Leaving this argument out widens the command from one library part to the whole factory part,
  // since Remove goes by whether the field is empty.
  options.command().add_option("LIBPART", remove->library_part,
                               "The library part to remove (default: the factory part)");
  return [remove] { return Remove(*remove); };
}

Run AddRename(CommandOptions& options) {
  auto rename = std::make_shared<RenameOptions>();
  AddTarget(options, *rename);
  CLI::App& command = options.command();
  // The third positional argument, after FILE and FACTORY. The library part is therefore an option
  // here, not a positional as in the other commands.
  command.add_option("NEW_NAME", rename->new_name, "The new name")->required();
  command.add_option("--part", rename->library_part, "Rename this library part instead")
      ->type_name("LIBPART");
  command.add_option("--new-cell", rename->new_cell, "The factory part's new cell name")
      ->type_name("CELL");
  return [rename] { return Rename(*rename); };
}

// The fields are bound to optionals so that Set can tell an option that was not given from one
// that was.
Run AddSet(CommandOptions& options) {
  auto set = std::make_shared<SetOptions>();
  AddTarget(options, *set);
  CLI::App& command = options.command();
  command.add_option("--part", set->library_part, "Set fields of this library part")
      ->type_name("LIBPART");
  command.add_option("--path", set->path, "The path")->type_name("PATH");
  command.add_option("--generic-path", set->generic_path, "The generic path")->type_name("PATH");
  command.add_option("--vendor", set->vendor, "The vendor code")->type_name("CODE");
  command.add_option("--subseries", set->subseries, "The subseries")->type_name("SUBSERIES");
  // CLI11 passes a positive count for --user and a negative one for the form marked with "!", so
  // --user stores true and --no-user stores false. Without either, the callback does not run and
  // the optional stays empty, leaving the flag of the part as it is.
  command.add_flag_function(
      "--user,!--no-user", [set](std::int64_t count) { set->user = count > 0; },
      "Mark it as a user part, or not");
  command.add_flag_function(
      "--obsolete,!--no-obsolete", [set](std::int64_t count) { set->obsolete = count > 0; },
      "Mark it obsolete, or not");
  return [set] { return Set(*set); };
}

}  // namespace varez_tool
