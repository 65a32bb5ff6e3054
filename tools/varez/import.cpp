// varez import JSON -o FILE: writes a mapping file from the JSON that
// `varez show --json` prints. Over an existing mapping file it behaves like
// every other writing command: the version is the file's plus one, the file
// keeps its form and key, and the previous text goes to a backup.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "console.h"
#include "failure.h"
#include "file_access.h"
#include "help.h"
#include "input.h"
#include "mapping.h"
#include "mapping_data.h"
#include "mapping_json.h"
#include "output.h"
#include "printable.h"
#include "write_back.h"

namespace varez_tool {
namespace {

struct ImportOptions {
  std::string json;
  std::string map;
  bool encrypt = false;
  bool plain = false;
  bool keepBackup = true;
};

MappingData ParseMapping(const std::string& path) {
  const std::string text = ReadAllBytes(path);
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    // nlohmann's texts begin with "[json.exception.parse_error.101] ".
    std::string reason = error.what();
    const std::size_t tag = reason.find("] ");
    if (tag != std::string::npos) reason.erase(0, tag + 2);
    throw FileFailure(path, "not valid JSON: " + reason);
  }
  return FromJson(parsed, ShownPath(path));
}

int Import(const ImportOptions& options) {
  const MappingData data = ParseMapping(options.json);
  const std::string parts = Counted(data.factoryParts.size(), "factory part");
  OwnedDocument owned;
  VAREZ& document = owned.get();

  if (IsStreamTarget(options.map)) {
    // A new file on a stream: the JSON's version, plain unless asked.
    if (options.encrypt) RequireWriteKey(options.map);
    Fill(data, document);
    document.SetVersion(data.version - 1u);
    DeliverFile(options.map, [&](const std::string& file) {
      WriteDocument(file, document, options.encrypt, false);
    });
    Note("varez: wrote " + parts + " to " + ShownOutput(options.map) + " (version " +
         std::to_string(data.version) + ", " + (options.encrypt ? "encrypted" : "plain text") +
         ")\n");
    return kExitSuccess;
  }
  if (KindOf(options.map) == PathKind::kDirectory) {
    throw FileFailure(options.map, "is a directory; name the mapping file to write");
  }

  bool encrypted = options.encrypt;
  bool replacing = KindOf(options.map) == PathKind::kRegular;
  LoadedMapping previous;
  unsigned version = data.version;
  if (replacing) {
    // The file there is a mapping file of its own history: its version goes
    // on, and it keeps its form unless --encrypt or --plain says otherwise.
    OwnedDocument existing;
    previous = LoadMapping(options.map, existing.get(), LoadPurpose::kChange);
    version = existing.get().GetVersion() + 1u;
    if (!options.encrypt && !options.plain) encrypted = previous.info.encrypted;
  }
  if (encrypted) RequireWriteKey(options.map);

  Fill(data, document);
  // Writing counts the version up by one.
  document.SetVersion(version - 1u);
  if (replacing) RequireUnchanged(options.map, previous.stamp);
  const WriteOutcome outcome =
      WriteDocument(options.map, document, encrypted, replacing && options.keepBackup);
  ReportDone("wrote " + ShownPath(options.map) + " (" + parts + ", " + DescribeOutcome(outcome) +
             ")");
  return kExitSuccess;
}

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

}  // namespace

void AddImportCommand(CLI::App& app, Command& chosen, CommonOptions& common) {
  auto options = std::make_shared<ImportOptions>();
  CLI::App* import = AddCommand(app, kImportHelp);
  import->add_option("JSON", options->json, "The JSON file, or - for standard input")->required();
  import
      ->add_option("-o,--output", options->map, "The mapping file to write (- for standard output)")
      ->type_name("FILE")
      ->required();
  CLI::Option* encrypt =
      import->add_flag("--encrypt", options->encrypt, "Write it encrypted with the write key");
  import->add_flag("--plain", options->plain, "Write it as plain text")->excludes(encrypt);
  import->add_flag("--keep-backup,!--no-keep-backup", options->keepBackup,
                   "Keep (the default) or delete the backup of a file that is replaced");
  AddKeyFileOption(*import, common.keyFile);
  AddQuietOption(*import, common.quiet);
  import->callback([options, &chosen] { chosen = [options] { return Import(*options);
};
}  // namespace varez_tool
);
}

}  // namespace varez_tool
