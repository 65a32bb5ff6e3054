// The tool's JSON import: whatever the bytes, the import either takes them
// or fails with the tool's own message "varez: SOURCE: ..." ("varez: SOURCE:
// not valid JSON: ..." whenever a JSON parser refuses the text), never with another
// exception; and what it takes is the JSON's data: the document it builds,
// written and read back, holds exactly the values a plain walk over the JSON
// finds (as the mapping file gives them back).
//
// The import's steps are the tool's own: its source is compiled in here, so
// that reading the file, the parse and the schema check run as `varez
// import` runs them (on a scratch file that holds the input).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "../tools/varez/import.cpp"  // the import's own parse step
#include "fuzz_support.h"
#include "mapping.h"
#include "mapping_data.h"
#include "mapping_json.h"
#include "model_env.h"
#include "text_codec.h"
#include "varez/outside/rirarav.h"

namespace {

using nlohmann::json;
using varez_tool::FactoryPartData;
using varez_tool::LibraryPartData;
using varez_tool::MappingData;

// A scratch directory of this process for the input file, removed at exit.
class Scratch {
 public:
  Scratch() {
    std::random_device random;
    directory_ = std::filesystem::temp_directory_path() /
                 ("varez-fuzz-json-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(directory_);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  std::string Write(const std::string& bytes) const {
    const std::filesystem::path file = directory_ / "input.json";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good(), "cannot write the scratch file");
    return file.string();
  }

 private:
  std::filesystem::path directory_;
};

std::string TextAt(const json& object, const std::string& key) {
  if (object.contains(key)) return object[key].get<std::string>();
  std::string bytes;
  if (object.contains(key + "_hex"))
    varez_tool::FromHex(object[key + "_hex"].get<std::string>(), &bytes);
  return bytes;
}

bool FlagAt(const json& object, const char* key) {
  return object.contains(key) && object[key].get<bool>();
}

// The data of an accepted JSON text, walked plainly.
MappingData JsonData(const json& top) {
  MappingData data;
  data.version = static_cast<unsigned>(top["version"].get<std::uint64_t>());
  for (const json& f : top["factory_parts"]) {
    FactoryPartData factory;
    factory.name = TextAt(f, "name");
    factory.cell = TextAt(f, "cell");
    factory.path = TextAt(f, "path");
    for (const json& p : f["library_parts"]) {
      LibraryPartData part;
      part.name = TextAt(p, "name");
      part.subseries = TextAt(p, "subseries");
      part.selected = FlagAt(p, "selected");
      part.user = FlagAt(p, "user");
      part.obsolete = FlagAt(p, "obsolete");
      part.genericPath = TextAt(p, "generic_path");
      part.path = TextAt(p, "path");
      part.vendorCode = TextAt(p, "vendor_code");
      factory.libraryParts.push_back(part);
    }
    data.factoryParts.push_back(factory);
  }
  return data;
}

std::string Fixed(std::string path) {
  QV_FixPathDelimiters(path.data());
  return path;
}

// The same data as a mapping file gives it back.
MappingData AsReadBack(MappingData data) {
  for (FactoryPartData& factory : data.factoryParts) {
    for (LibraryPartData& part : factory.libraryParts) {
      if (part.subseries.empty()) part.subseries = "NoSeries";
      part.genericPath = Fixed(part.genericPath);
      part.path = Fixed(part.path);
    }
  }
  return data;
}

std::string Describe(const MappingData& data) { return varez_tool::ToJson(data).dump(); }

bool Same(const MappingData& a, const MappingData& b) { return Describe(a) == Describe(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string source = scratch.Write(text);
  const json reference = json::parse(text, nullptr, false);
  MappingData imported;
  try {
    imported = varez_tool::ParseMapping(source);
  } catch (const varez_tool::Failure& failure) {
    const std::string message = failure.what();
    const std::string prefix = "varez: " + source + ": ";
    const std::string invalid = prefix + "not valid JSON: ";
    FUZZ_CHECK(message.compare(0, prefix.size(), prefix) == 0, message);
    const bool says_invalid = message.compare(0, invalid.size(), invalid) == 0;
    FUZZ_CHECK(says_invalid == reference.is_discarded(),
               "a JSON parser " + std::string(reference.is_discarded() ? "refuses" : "takes") +
                   " the text, the import says: " + message);
    return 0;
  } catch (const std::exception& other) {
    FUZZ_CHECK(false,
               std::string("the import ended with an exception of its library: ") + other.what());
  }
  FUZZ_CHECK(!reference.is_discarded(), "the import took text that is not JSON");
  const MappingData expected = JsonData(reference);
  FUZZ_CHECK(Same(imported, expected),
             "imported " + Describe(imported) + "\nthe JSON holds " + Describe(expected));

  // Written as `import` writes it, and read back.
  varez_fuzz::UseKeys(false);
  varez_test::ModelEnv model;
  model.AddDirectory("/maps");
  char path[] = "/maps/board.map";
  {
    varez_tool::OwnedDocument owned;
    varez_tool::Fill(imported, owned.get());
    owned.get().SetVersion(imported.version - 1u);
    FUZZ_CHECK(owned.get().Write(path, false, false), "the import's document does not write");
  }
  varez_tool::OwnedDocument read;
  FUZZ_CHECK(read.get().Read(path, false) == EQV_RM_Success, "the import's file does not read");
  const MappingData snapshot = varez_tool::Snapshot(read.get());
  FUZZ_CHECK(Same(snapshot, AsReadBack(expected)),
             "read back " + Describe(snapshot) + "\nexpected " + Describe(AsReadBack(expected)));
  return 0;
}
