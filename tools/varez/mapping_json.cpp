#include "mapping_json.h"

#include <cstdint>
#include <initializer_list>
#include <set>
#include <utility>

#include "failure.h"
#include "printable.h"
#include "text_codec.h"
#include "varez/map_part.h"

namespace varez_tool {

const char kMappingSchema[] = "varez-mapping/1";

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A text field under `key`, or under `key`_hex when it is not UTF-8.
void PutText(ordered_json& object, const std::string& key, const std::string& bytes) {
  if (IsUtf8(bytes)) {
    object[key] = bytes;
  } else {
    object[key + "_hex"] = ToHex(bytes);
  }
}

ordered_json LibraryPartToJson(const LibraryPartData& part) {
  ordered_json object = ordered_json::object();
  PutText(object, "name", part.name);
  PutText(object, "subseries", part.subseries);
  object["selected"] = part.selected;
  object["user"] = part.user;
  object["obsolete"] = part.obsolete;
  PutText(object, "generic_path", part.genericPath);
  PutText(object, "path", part.path);
  PutText(object, "vendor_code", part.vendorCode);
  return object;
}

// Reads one JSON value of the input; every problem names its place.
class Reader {
 public:
  explicit Reader(std::string source) : m_source(std::move(source)) {}

  MappingData Mapping(const json& top) {
    Expect(top.is_object(), "", "the top level must be an object");
    Keys(top, "", {"schema", "version", "factory_parts"});
    if (top.contains("schema")) {
      Expect(top["schema"] == kMappingSchema, "schema",
             std::string("must be \"") + kMappingSchema + "\"");
    }
    MappingData data;
    data.version = Version(top);
    Expect(top.contains("factory_parts") && top["factory_parts"].is_array(), "factory_parts",
           "must be an array");
    std::set<std::pair<std::string, std::string>> seen;
    const json& parts = top["factory_parts"];
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string where = "factory_parts[" + std::to_string(i) + "]";
      data.factoryParts.push_back(FactoryPart(parts[i], where));
      const FactoryPartData& added = data.factoryParts.back();
      Expect(seen.insert({added.name, added.cell}).second, where,
             "factory part " + FactoryLabel(added.name, added.cell) + " appears twice");
    }
    return data;
  }

 private:
  [[noreturn]] void Fail(const std::string& where, const std::string& reason) const {
    throw FileFailure(m_source, (where.empty() ? "" : where + ": ") + reason);
  }
  void Expect(bool condition, const std::string& where, const std::string& reason) const {
    if (!condition) Fail(where, reason);
  }

  void Keys(const json& object, const std::string& where,
            std::initializer_list<const char*> allowed) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool known = false;
      for (const char* key : allowed) {
        known = known || it.key() == key;
      }
      Expect(known, where, "unknown key \"" + Printable(it.key()) + "\"");
    }
  }

  unsigned Version(const json& top) const {
    Expect(top.contains("version"), "version", "is missing");
    const json& version = top["version"];
    Expect(version.is_number_unsigned() && version.get<std::uint64_t>() <= 0xFFFFFFFFu, "version",
           "must be a whole number from 0 to 4294967295");
    return static_cast<unsigned>(version.get<std::uint64_t>());
  }

  // The text under `key` or `key`_hex (at most one of them); empty when
  // neither is there and it is not required. `size` is the record field's
  // size, terminator included.
  std::string Text(const json& object, const std::string& where, const std::string& key,
                   unsigned size, bool required) const {
    const std::string hexKey = key + "_hex";
    const std::string at = where + "." + key;
    const bool plain = object.contains(key);
    const bool hex = object.contains(hexKey);
    Expect(!(plain && hex), at, "give either \"" + key + "\" or \"" + hexKey + "\"");
    if (!plain && !hex) {
      Expect(!required, at, "is missing");
      return std::string();
    }
    std::string bytes;
    if (plain) {
      Expect(object[key].is_string(), at, "must be a string");
      bytes = object[key].get<std::string>();
    } else {
      Expect(object[hexKey].is_string() && FromHex(object[hexKey].get<std::string>(), &bytes),
             where + "." + hexKey, "must be a string of hexadecimal digit pairs");
    }
    Expect(bytes.size() < size, at, "is longer than " + std::to_string(size - 1) + " bytes");
    Expect(bytes.find_first_of(std::string("\n\r\0", 3)) == std::string::npos, at,
           "holds a line break or a zero byte, which a mapping file cannot carry");
    return bytes;
  }

  bool Flag(const json& object, const std::string& where, const char* key) const {
    if (!object.contains(key)) return false;
    Expect(object[key].is_boolean(), where + "." + key, "must be true or false");
    return object[key].get<bool>();
  }

  FactoryPartData FactoryPart(const json& object, const std::string& where) const {
    Expect(object.is_object(), where, "must be an object");
    Keys(object, where,
         {"name", "name_hex", "cell", "cell_hex", "path", "path_hex", "library_parts"});
    FactoryPartData factory;
    factory.name = Text(object, where, "name", QV_MAP_NAME_SIZE, true);
    factory.cell = Text(object, where, "cell", QV_MAP_NAME_SIZE, false);
    factory.path = Text(object, where, "path", QV_MAP_PATH_SIZE, false);
    const std::string at = where + ".library_parts";
    Expect(object.contains("library_parts") && object["library_parts"].is_array(), at,
           "must be an array");
    const json& parts = object["library_parts"];
    Expect(!parts.empty(), at,
           "is empty; a mapping file keeps no factory part without library parts");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string partWhere = at + "[" + std::to_string(i) + "]";
      factory.libraryParts.push_back(LibraryPart(parts[i], partWhere));
      Expect(seen.insert(factory.libraryParts.back().name).second, partWhere,
             "library part " + Quoted(factory.libraryParts.back().name) +
                 " appears twice in this factory part");
    }
    return factory;
  }

  LibraryPartData LibraryPart(const json& object, const std::string& where) const {
    Expect(object.is_object(), where, "must be an object");
    Keys(
        object, where,
        {"name", "name_hex", "subseries", "subseries_hex", "selected", "user", "obsolete",
         "generic_path", "generic_path_hex", "path", "path_hex", "vendor_code", "vendor_code_hex"});
    LibraryPartData part;
    part.name = Text(object, where, "name", QV_MAP_NAME_SIZE, true);
    part.subseries = Text(object, where, "subseries", QV_MAP_NAME_SIZE, false);
    part.selected = Flag(object, where, "selected");
    part.user = Flag(object, where, "user");
    part.obsolete = Flag(object, where, "obsolete");
    part.genericPath = Text(object, where, "generic_path", QV_MAP_PATH_SIZE, false);
    part.path = Text(object, where, "path", QV_MAP_PATH_SIZE, false);
    part.vendorCode = Text(object, where, "vendor_code", QV_MAP_NAME_SIZE, false);
    return part;
  }

  std::string m_source;
};

}  // namespace

ordered_json ToJson(const MappingData& data) {
  ordered_json top = ordered_json::object();
  top["schema"] = kMappingSchema;
  top["version"] = data.version;
  ordered_json factoryParts = ordered_json::array();
  for (const FactoryPartData& factory : data.factoryParts) {
    ordered_json object = ordered_json::object();
    PutText(object, "name", factory.name);
    PutText(object, "cell", factory.cell);
    PutText(object, "path", factory.path);
    ordered_json parts = ordered_json::array();
    for (const LibraryPartData& part : factory.libraryParts) {
      parts.push_back(LibraryPartToJson(part));
    }
    object["library_parts"] = parts;
    factoryParts.push_back(object);
  }
  top["factory_parts"] = factoryParts;
  return top;
}

MappingData FromJson(const json& json, const std::string& source) {
  return Reader(source).Mapping(json);
}

}  // namespace varez_tool
