/*
 * Loads a whole JSON file into a string, parses it into a DOM and walks the tree, making a factory
 * part per array element and the library parts below it. Strings are passed on as pointers into
 * the DOM, which lives until ReadMappingJson returns. Elements are checked as the walk reaches
 * them, so a failure at a later one leaves the earlier records in the document.
 */
#include "bench/references/rapidjson_reader.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdio>
#include <memory>

#include "varez/outside/rirarav.h"

namespace varez_bench {
namespace {

char* Text(const char* text) { return const_cast<char*>(text); }

// Finds the size by seeking to the end, in binary mode so that no line ends are translated. An
// empty file loads successfully and is then rejected by the parser.
bool LoadFile(const char* path, std::string& contents) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) return false;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  contents.resize(static_cast<std::size_t>(size));
  return std::fread(contents.data(), 1, contents.size(), file.get()) == contents.size();
}

// A missing or non-string member reads as "", so optional fields need no check by the caller. The
// pointer is valid only as long as the DOM value.
const char* StringMember(const rapidjson::Value& object, const char* key) {
  const auto member = object.FindMember(key);
  if (member == object.MemberEnd() || !member->value.IsString()) return "";
  return member->value.GetString();
}

bool FlagMember(const rapidjson::Value& object, const char* key) {
  const auto member = object.FindMember(key);
  return member != object.MemberEnd() && member->value.IsBool() && member->value.GetBool();
}

// Library part paths get the platform's delimiters, as the text reader does.
void SetFixedPath(QV_MapLibPart& part, const char* value, bool generic) {
  // A local copy, since the delimiters are fixed in place and the DOM's string must stay
  // unchanged.
  char path[QV_MAP_PATH_SIZE];
  QV_strcpy(path, sizeof path, Text(value));
  QV_FixPathDelimiters(path);
  if (generic) {
    part.SetGenericPath(path);
  } else {
    part.SetPath(path);
  }
}

void AddLibPart(VAREZ& document, QV_MapLibList& list, const rapidjson::Value& json) {
  auto* part =
      new QV_MapLibPart(Text(StringMember(json, "name")), Text(""), FlagMember(json, "select"),
                        Text(""), FlagMember(json, "user"), FlagMember(json, "obsolete"));
  // Set before the duplicate test, so a repeated part marks the mapping as existing too.
  document.SetMappingExist(true);
  // The list is asked with a part rather than a name, which is why the part is made before it is
  // known to be needed.
  if (list.contains(part)) {
    delete part;  // the part already listed under that name stays as it is
    return;
  }
  list.Insert(part);
  part->SetSubSeriesName(Text(StringMember(json, "subseries")));
  SetFixedPath(*part, StringMember(json, "generic_path"), true);
  SetFixedPath(*part, StringMember(json, "path"), false);
  part->SetVendorCode(Text(StringMember(json, "vendor")));
}

bool AddFactoryPart(VAREZ& document, const rapidjson::Value& json, std::string* error) {
  if (!json.IsObject() || !json.HasMember("name")) {
    *error = "a factory part without a name";
    return false;
  }
  char* name = Text(StringMember(json, "name"));
  char* cell = Text(StringMember(json, "cell"));
  auto* factoryPart = new QV_MapFPart(name, cell, Text(""), false);
  factoryPart->SetPath(Text(StringMember(json, "path")));
  // Two elements with the same name and cell share one list, so the second adds its library parts
  // to those of the first.
  QV_MapLibList* list = document.GetPartLibList(name, cell);
  if (list == nullptr) list = new QV_MapLibList();
  document.Insert(factoryPart, list);

  const auto parts = json.FindMember("library_parts");
  // A missing array is no error: the factory part is already inserted and simply gets no library
  // parts from this element.
  if (parts == json.MemberEnd() || !parts->value.IsArray()) return true;
  for (const rapidjson::Value& part : parts->value.GetArray()) {
    if (!part.IsObject()) {
      *error = "a library part that is no object";
      return false;
    }
    AddLibPart(document, *list, part);
  }
  return true;
}

}  // namespace

bool ReadMappingJson(VAREZ& document, const char* path, std::string* error) {
  std::string contents;
  if (!LoadFile(path, contents)) {
    *error = std::string("cannot read ") + path;
    return false;
  }
  rapidjson::Document json;
  json.Parse(contents.data(), contents.size());
  if (json.HasParseError()) {
    *error = std::string(rapidjson::GetParseError_En(json.GetParseError())) + " at offset " +
             std::to_string(json.GetErrorOffset());
    return false;
  }
  if (!json.IsObject() || !json.HasMember("factory_parts") || !json["factory_parts"].IsArray()) {
    *error = "no \"factory_parts\" array";
    return false;
  }
  // A version that is missing, negative or not an integer is ignored, and the document keeps the
  // one it has.
  if (json.HasMember("version") && json["version"].IsUint()) {
    document.SetVersion(json["version"].GetUint());
  }
  for (const rapidjson::Value& factoryPart : json["factory_parts"].GetArray()) {
    if (!AddFactoryPart(document, factoryPart, error)) return false;
  }
  return true;
}

}  // namespace varez_bench
