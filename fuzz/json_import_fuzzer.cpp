// The tool's JSON import: whatever the bytes, the import either takes them
// (only when a JSON parser takes them too) or fails with the tool's own
// message "varez: SOURCE: ..." (never "not valid JSON" for JSON), never with
// another exception; and what it takes is the JSON's data: the document it
// builds holds exactly the values a plain walk over the JSON finds, and so
// does the file written from it and read back (as a mapping file gives them
// back).
//
// The import step is the tool's own (ReadMappingJson, compiled in from
// tools/varez/), so that the parse and the schema check run as `varez
// import` runs them.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "console/failure.h"
#include "fuzz_support.h"
#include "mapping/mapping.h"
#include "mapping/mapping_data.h"
#include "mapping/mapping_json.h"
#include "mapping/text_codec.h"
#include "model_env.h"
#include "varez/outside/rirarav.h"
#include "varez/write_report.h"

namespace {

using nlohmann::json;
using varez_tool::FactoryPartData;
using varez_tool::LibraryPartData;
using varez_tool::MappingData;

const char kSource[] = "input.json";

std::string TextAt(const json& object, const std::string& key) {
  if (object.contains(key)) return object[key].get<std::string>();
  std::string bytes;
  if (object.contains(key + "_hex")) {
    varez_tool::FromHex(object[key + "_hex"].get<std::string>(), &bytes);
  }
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
      part.generic_path = TextAt(p, "generic_path");
      part.path = TextAt(p, "path");
      part.vendor_code = TextAt(p, "vendor_code");
      factory.library_parts.push_back(part);
    }
    data.factory_parts.push_back(factory);
  }
  return data;
}

std::string Fixed(std::string path) {
  QV_FixPathDelimiters(path.data());
  return path;
}

// The same data as a mapping file gives it back.
MappingData AsReadBack(MappingData data) {
  for (FactoryPartData& factory : data.factory_parts) {
    for (LibraryPartData& part : factory.library_parts) {
      if (part.subseries.empty()) part.subseries = "NoSeries";
      part.generic_path = Fixed(part.generic_path);
      part.path = Fixed(part.path);
    }
  }
  return data;
}

std::string Describe(const MappingData& data) {
  using varez_fuzz::Printable;
  std::string out = "version " + std::to_string(data.version) + "\n";
  for (const FactoryPartData& f : data.factory_parts) {
    out += "  FP " + Printable(f.name) + " cell " + Printable(f.cell) + " path " +
           Printable(f.path) + "\n";
    for (const LibraryPartData& p : f.library_parts) {
      out += "    LP " + Printable(p.name) + " sub " + Printable(p.subseries) + " " +
             (p.selected ? "T" : "F") + (p.user ? "T" : "F") + (p.obsolete ? "T" : "F") +
             " generic " + Printable(p.generic_path) + " path " + Printable(p.path) + " vendor " +
             Printable(p.vendor_code) + "\n";
    }
  }
  return out;
}

bool Same(const MappingData& a, const MappingData& b) { return Describe(a) == Describe(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const json reference = json::parse(text, nullptr, false);
  varez_tool::OwnedDocument imported;
  try {
    std::istringstream in(text);
    varez_tool::ReadMappingJson(in, kSource, imported.get());
  } catch (const varez_tool::Failure& failure) {
    const std::string message = failure.what();
    const std::string prefix = std::string("varez: ") + kSource + ": ";
    const std::string invalid = prefix + "not valid JSON: ";
    FUZZ_CHECK(message.compare(0, prefix.size(), prefix) == 0, message);
    const bool says_invalid = message.compare(0, invalid.size(), invalid) == 0;
    // The import reads as it parses, so a text that is not JSON may fail at
    // a problem of the schema that comes first; but JSON is never called
    // invalid.
    FUZZ_CHECK(!says_invalid || reference.is_discarded(),
               "a JSON parser takes the text, the import says: " + message);
    return 0;
  } catch (const std::exception& other) {
    FUZZ_CHECK(false,
               std::string("the import ended with an exception of its library: ") + other.what());
  }
  FUZZ_CHECK(!reference.is_discarded(), "the import took text that is not JSON");
  const MappingData expected = JsonData(reference);
  const MappingData taken = varez_tool::Snapshot(imported.get());
  FUZZ_CHECK(Same(taken, expected),
             "imported:\n" + Describe(taken) + "the JSON holds:\n" + Describe(expected));

  // Written as `import` writes a new file, and read back.
  varez_fuzz::UseKeys(false);
  varez_test::ModelEnv model;
  model.AddDirectory("/maps");
  char path[] = "/maps/board.map";
  imported.get().SetVersion(expected.version - 1u);
  // A plain file carries every byte the JSON reader takes (it refuses line
  // breaks and zero bytes itself).
  varez::WriteReport report;
  const bool written = varez::WriteMappingFile(imported.get(), path, false, false, report);
  FUZZ_CHECK(written, "the import's document does not write: " + report.message());
  varez_tool::OwnedDocument read;
  FUZZ_CHECK(read.get().Read(path, false) == EQV_RM_Success, "the import's file does not read");
  const MappingData snapshot = varez_tool::Snapshot(read.get());
  FUZZ_CHECK(Same(snapshot, AsReadBack(expected)),
             "read back:\n" + Describe(snapshot) + "expected:\n" + Describe(AsReadBack(expected)));
  return 0;
}
