// varez import JSON -o FILE: writes a mapping file from the JSON that
// `varez show --json` prints. Over an existing mapping file it behaves like
// every other writing command: the version is the file's plus one, the file
// keeps its form and key, and the previous text goes to a backup.
#include <memory>
#include <string>

#include "cli/help_text.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "io/file_access.h"
#include "io/input.h"
#include "io/output.h"
#include "mapping/mapping.h"
#include "mapping/mapping_json.h"
#include "mapping/write_back.h"
#include "varez/write_report.h"

namespace varez_tool {
namespace {

struct ImportOptions {
  std::string json;
  std::string map;
  bool encrypt = false;
  bool plain = false;
  bool keep_backup = true;
};

// Reads the JSON at `path` into `document`, which takes over its records.
void ReadJsonInto(const std::string& path, VAREZ& document) {
  InputFile input(path);
  ReadMappingJson(input.stream(), path, document);
  if (input.failed()) throw FileFailure(path, "cannot be read: " + input.reason());
}

std::size_t CountFactoryParts(VAREZ& document) {
  return static_cast<std::size_t>(document.GetNumOfFactoryParts());
}

int Import(const ImportOptions& options) {
  if (options.encrypt && options.plain)
    throw UsageFailure("import: --encrypt or --plain, not both");
  OwnedDocument owned;
  VAREZ& document = owned.get();

  if (IsStreamTarget(options.map)) {
    // A new file on a stream: the JSON's version, plain unless asked.
    if (options.encrypt) RequireWriteKey(options.map);
    ReadJsonInto(options.json, document);
    const unsigned version = document.GetVersion();
    const std::string parts = Counted(CountFactoryParts(document), "factory part");
    document.SetVersion(version - 1u);
    std::string text;
    std::string reason;
    std::string bytes;
    if (!varez::FormatMappingText(document, &text, &reason) ||
        !varez::EncodeMappingText(text.data(), text.size(), options.encrypt, &bytes, &reason)) {
      throw FileFailure(options.map, reason);
    }
    WriteToStream(options.map, bytes);
    Note("wrote " + parts + " to " + ShownOutput(options.map) + " (version " +
         std::to_string(version) + ", " + (options.encrypt ? "encrypted" : "plain text") + ")\n");
    return kExitSuccess;
  }
  if (KindOf(options.map) == PathKind::kDirectory) {
    throw FileFailure(options.map, "is a directory; name the mapping file to write");
  }

  bool encrypted = options.encrypt;
  const bool replacing = KindOf(options.map) == PathKind::kRegular;
  LoadedMapping previous;
  unsigned previous_version = 0;
  if (replacing) {
    // The file there is a mapping file of its own history: its version goes
    // on, and it keeps its form unless --encrypt or --plain says otherwise.
    // It is read (and let go) before the JSON, so that the two documents are
    // never held at once.
    OwnedDocument existing;
    previous = LoadMapping(options.map, existing.get(), LoadPurpose::kReplace);
    previous_version = existing.get().GetVersion();
    if (!options.encrypt && !options.plain) {
      encrypted = previous.info.encrypted;
      // Kept form, kept key: --encrypt is the way to the write key.
      RequireKeepsItsKey(previous);
    }
  }
  if (encrypted) RequireWriteKey(options.map);

  ReadJsonInto(options.json, document);
  const std::string parts = Counted(CountFactoryParts(document), "factory part");
  // Writing counts the version up by one: a new file carries the JSON's
  // version, a replaced one its own plus one.
  document.SetVersion(replacing ? previous_version : document.GetVersion() - 1u);
  if (replacing) RequireUnchanged(options.map, previous.stamp);
  const StoredFile stored =
      StoreDocument(options.map, document, encrypted, replacing && options.keep_backup);
  ReportDone("wrote " + ShownPath(options.map) + " (" + parts + ", " + DescribeStored(stored) +
             ")");
  return kExitSuccess;
}

}  // namespace

const CommandHelp kImportHelp = {
    "import",
    "import [--encrypt | --plain] [--no-keep-backup] JSON -o FILE",
    "Write a mapping file from JSON in the form that show --json prints",
    "Reads JSON (- for standard input) and writes the mapping file FILE. The whole JSON is\n"
    "checked before anything is written. A new file gets the JSON's version and is plain\n"
    "unless --encrypt is given. Over an existing mapping file, import is like any other\n"
    "change: the version is the file's plus one, the file keeps its form (encrypted stays\n"
    "encrypted; --encrypt or --plain choose another), and the previous text is kept in a\n"
    "time-stamped backup beside it (--no-keep-backup deletes it once the new file is written).\n"
    "-o - writes the new file to standard output.",
    "  $ varez show board.map --json > board.json\n"
    "  $ varez import board.json -o board.map\n"
    "  wrote board.map (2 factory parts, version 8, plain text, backup "
    "board_20261223_101500.edm)",
    true};

Run AddImport(CommandOptions& options) {
  auto import = std::make_shared<ImportOptions>();
  CLI::App& command = options.command();
  options.AddFile("JSON", &import->json, "The JSON file, or - for standard input")->required();
  command
      .add_option("-o,--output", import->map, "The mapping file to write (- for standard output)")
      ->type_name("FILE")
      ->required();
  command.add_flag("--encrypt", import->encrypt, "Write it encrypted with the write key");
  command.add_flag("--plain", import->plain, "Write it as plain text");
  command.add_flag("--keep-backup,!--no-keep-backup", import->keep_backup,
                   "Keep (the default) or delete the backup of a file that is replaced");
  return [import] { return Import(*import); };
}

}  // namespace varez_tool
