// varez import JSON -o MAP [--encrypt]: writes a mapping file from the JSON
// that `varez show --json` prints.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "failure.h"
#include "file_access.h"
#include "mapping.h"
#include "mapping_data.h"
#include "mapping_json.h"
#include "printable.h"
#include "varez/keys.h"

namespace varez_tool {
namespace {

struct ImportOptions {
  std::string json;
  std::string map;
  bool encrypt = false;
};

std::string ReadInput(const std::string& path) {
  if (path == "-") {
    return std::string{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  }
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw FileFailure(path, "is a directory, not a JSON file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileFailure(path, DescribeUnreadable(path));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw FileFailure(path, "cannot be read");
  return text.str();
}

nlohmann::json Parse(const std::string& text, const std::string& source) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    std::string reason = error.what();
    const std::size_t tag = reason.find("] ");
    if (tag != std::string::npos) reason.erase(0, tag + 2);
    throw FileFailure(source, "not valid JSON: " + reason);
  }
}

void Import(const ImportOptions& options) {
  const std::string source = options.json == "-" ? "standard input" : options.json;
  const MappingData data = FromJson(Parse(ReadInput(options.json), source), source);
  if (options.encrypt && !varez::HasWriteKey()) {
    throw FileFailure(options.map,
                      "no key for writing is configured; configure one "
                      "with VAREZ_KEY_FILE or --key-file");
  }
  OwnedDocument owned;
  VAREZ& document = owned.get();
  Fill(data, document);
  // Writing counts the version up by one: the file then carries the version
  // that the JSON gives, so that show --json prints back what came in.
  document.SetVersion(data.version - 1u);
  std::string target = options.map;
  if (!document.Write(target.data(), false, options.encrypt)) {
    throw FileFailure(options.map,
                      "could not be written (no such directory, not writable, or the "
                      "text did not reach the disk); a file there keeps its previous "
                      "content");
  }
  std::cout << Printable(options.map) << ": wrote " << data.factoryParts.size()
            << " factory parts, version " << document.GetVersion()
            << (options.encrypt ? ", encrypted" : "") << '\n';
}

}  // namespace

void AddImportCommand(CLI::App& app, Command& chosen) {
  auto options = std::make_shared<ImportOptions>();
  CLI::App* import = app.add_subcommand(
      "import", "Write a mapping file from JSON in the form that show --json prints");
  import->add_option("JSON", options->json, "The JSON file, or - for standard input")->required();
  import->add_option("-o,--output", options->map, "The mapping file to write")->required();
  import->add_flag("--encrypt", options->encrypt, "Write it encrypted with the write key");
  import->callback([options, &chosen] { chosen = [options] { Import(*options);
};
}  // namespace varez_tool
);
}

}  // namespace varez_tool
