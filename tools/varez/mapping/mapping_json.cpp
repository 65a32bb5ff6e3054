/*
 * Turns a mapping document into JSON text and back without building a JSON tree. Writing walks the
 * factory parts, forms one chunk of text for each and passes it to the callback. Reading gives the
 * stream to nlohmann's event parser, whose events drive Importer: a level tells which object or
 * array is open, the last key tells what a value is for, and the gathered texts and flags become
 * records when their object closes. The first problem ends the parse, and ReadMappingJson throws
 * the reason that was kept.
 */
#include "mapping/mapping_json.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/failure.h"
#include "console/printable.h"
#include "console/progress.h"
#include "console/utf8.h"
#include "mapping/mapping.h"
#include "mapping/text_codec.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"

namespace varez_tool {

// Written at the head of the JSON and compared exactly on import, so changing it makes JSON
// written under the old name unreadable here.
const char kMappingSchema[] = "varez-mapping/1";

namespace {

// ---- Writing -----------------------------------------------------------------

std::string JsonString(const std::string& text) { return nlohmann::json(text).dump(); }

// `"key": "text",` at `indent`, under `key` or, when the text is not UTF-8,
// under `key`_hex as hexadecimal digits.
void PutText(std::string& out, const char* indent, const std::string& key, const std::string& bytes,
             bool last = false) {
  out += indent;
  // nlohmann's dump() throws on a string that is not UTF-8, so such bytes must not reach
  // JsonString. A name of the two bytes 80 31 is written as "name_hex": "8031".
  if (IsUtf8(bytes)) {
    out += JsonString(key) + ": " + JsonString(bytes);
  } else {
    out += JsonString(key + "_hex") + ": " + JsonString(ToHex(bytes));
  }
  out += last ? "\n" : ",\n";
}

// The comma is part of the text, so a flag cannot be the last key of its object; PutLibraryPart
// ends with a text for that reason.
void PutFlag(std::string& out, const char* indent, const char* key, bool value) {
  out += indent;
  out += '"';
  out += key;
  out += value ? "\": true,\n" : "\": false,\n";
}

void PutLibraryPart(std::string& out, QV_MapLibPart& part, bool last) {
  const char* in = "          ";
  out += "        {\n";
  PutText(out, in, "name", NameOf(part));
  PutText(out, in, "subseries", part.GetSubSeriesName());
  PutFlag(out, in, "selected", part.GetSelect());
  PutFlag(out, in, "user", part.GetIsUser());
  PutFlag(out, in, "obsolete", part.GetIsObsolite());
  PutText(out, in, "generic_path", part.GetGenericPath());
  PutText(out, in, "path", PathOf(part));
  // The last key of the object: `last` leaves out the comma, which JSON does not allow before a
  // closing brace.
  PutText(out, in, "vendor_code", part.GetVendorCode(), true);
  out += last ? "        }\n" : "        },\n";
}

// ---- Reading -----------------------------------------------------------------

using Json = nlohmann::json;

// What a text field is: its key, the size of the record field it goes to
// (terminator included).
struct TextField {
  const char* key;
  unsigned size;
};

// The positions matter: FinishFactoryPart takes the values by index (0 name, 1 cell, 2 path), and
// the callers pass the count 3 by hand.
const TextField kFactoryTexts[] = {
    {"name", QV_MAP_NAME_SIZE}, {"cell", QV_MAP_NAME_SIZE}, {"path", QV_MAP_PATH_SIZE}};
// FinishLibraryPart reads these by index too, with generic_path at 2 and path at 3; a new or moved
// entry needs the same change there and in the counts of 5.
const TextField kLibraryTexts[] = {{"name", QV_MAP_NAME_SIZE},
                                   {"subseries", QV_MAP_NAME_SIZE},
                                   {"generic_path", QV_MAP_PATH_SIZE},
                                   {"path", QV_MAP_PATH_SIZE},
                                   {"vendor_code", QV_MAP_NAME_SIZE}};
// In the order of flags_ and flag_seen_, which share these indexes.
const char* const kLibraryFlags[] = {"selected", "user", "obsolete"};

// The text fields of one object being read: their bytes and whether each was
// given (plain or _hex).
struct Texts {
  // Decoded bytes, at the same index as the field's entry in the TextField table; a field that was
  // not given stays empty.
  std::vector<std::string> values;
  std::vector<int> given;  // 0 none, 1 plain, 2 hex
  explicit Texts(std::size_t count) : values(count), given(count, 0) {}
};

// Builds the document from the parser's events. Every problem stops the
// parse with the place and the reason kept for the Failure.
class Importer : public nlohmann::json_sax<Json> {
 public:
  Importer(std::string source, VAREZ& document)
      : source_(std::move(source)),
        document_(document),
        progress_("importing " + ShownPath(source_), "factory part") {}

  // Why the parse stopped early, or empty.
  const std::string& problem() const { return problem_; }

  // Checks what can be checked only at the end.
  bool Finish() {
    // Keys may come in any order, so a missing one shows only once the whole object has been read.
    if (!version_seen_) return Fail("version", "is missing");
    if (!factory_parts_seen_) return Fail("factory_parts", "must be an array");
    document_.SetVersion(version_);
    return true;
  }

  bool null() override { return WrongValue(); }
  bool boolean(bool value) override {
    if (level_ == Level::kLibraryPart) {
      for (std::size_t i = 0; i < 3; ++i) {
        if (key_ == kLibraryFlags[i]) {
          if (flag_seen_[i]) return Fail(Where(key_), "is given twice");
          flag_seen_[i] = true;
          flags_[i] = value;
          return true;
        }
      }
    }
    return WrongValue();
  }
  // The parser reports a negative number here, and one with a fraction or too large for 64 bits as
  // a float, so number_unsigned is the only way in for a version.
  bool number_integer(number_integer_t) override { return WrongValue(); }
  bool number_unsigned(number_unsigned_t value) override {
    if (level_ == Level::kTop && key_ == "version") {
      if (version_seen_) return Fail("version", "is given twice");
      // Checked before the cast, which would otherwise wrap: with a 32-bit unsigned, 4294967296
      // would be stored as 0.
      if (value > 0xFFFFFFFFu) return WrongValue();
      version_seen_ = true;
      version_ = static_cast<unsigned>(value);
      return true;
    }
    return WrongValue();
  }
  bool number_float(number_float_t, const string_t&) override { return WrongValue(); }
  bool binary(binary_t&) override { return WrongValue(); }

  bool string(string_t& value) override {
    if (level_ == Level::kTop && key_ == "schema") {
      if (value != kMappingSchema) {
        return Fail("schema", std::string("must be \"") + kMappingSchema + "\"");
      }
      return true;
    }
    // A string given for "library_parts" comes here as well; TakeText finds no such text field and
    // lets WrongValue say that an array is needed.
    if (level_ == Level::kFactoryPart) return TakeText(kFactoryTexts, 3, factory_texts_, value);
    if (level_ == Level::kLibraryPart) return TakeText(kLibraryTexts, 5, library_texts_, value);
    return WrongValue();
  }

  bool start_object(std::size_t) override {
    switch (level_) {
      case Level::kNone:
        level_ = Level::kTop;
        return true;
      case Level::kFactoryParts:
        level_ = Level::kFactoryPart;
        // Whatever the previous factory part left must go, or its texts would count as given twice
        // and its library_parts as seen.
        factory_texts_ = Texts(3);
        list_.reset(new QV_MapLibList());
        library_parts_seen_ = false;
        return true;
      case Level::kLibraryParts:
        level_ = Level::kLibraryPart;
        library_texts_ = Texts(5);
        for (std::size_t i = 0; i < 3; ++i) flags_[i] = flag_seen_[i] = false;
        return true;
      default:
        return WrongValue();
    }
  }

  bool key(string_t& key) override {
    // Value events do not carry their key, so it is kept for them and for the messages.
    key_ = key;
    // Keys arrive only inside an object, so when the level is neither the top nor a factory part
    // it is a library part.
    const bool known =
        level_ == Level::kTop ? key == "schema" || key == "version" || key == "factory_parts"
        : level_ == Level::kFactoryPart ? IsTextKey(kFactoryTexts, 3, key) || key == "library_parts"
                                        : IsTextKey(kLibraryTexts, 5, key) || key == "selected" ||
                                              key == "user" || key == "obsolete";
    if (!known) return Fail(Where(""), "unknown key \"" + Printable(key) + "\"");
    return true;
  }

  bool end_object() override {
    switch (level_) {
      case Level::kTop:
        level_ = Level::kDone;
        return true;
      case Level::kFactoryPart:
        // The level goes up to the enclosing array first; the Finish method sets it down again
        // while it may still need to name the part in a message.
        level_ = Level::kFactoryParts;
        return FinishFactoryPart();
      case Level::kLibraryPart:
        level_ = Level::kLibraryParts;
        return FinishLibraryPart();
      default:
        return WrongValue();
    }
  }

  bool start_array(std::size_t) override {
    if (level_ == Level::kTop && key_ == "factory_parts") {
      if (factory_parts_seen_) return Fail("factory_parts", "is given twice");
      factory_parts_seen_ = true;
      level_ = Level::kFactoryParts;
      factory_index_ = 0;
      return true;
    }
    if (level_ == Level::kFactoryPart && key_ == "library_parts") {
      if (library_parts_seen_) return Fail(Where("library_parts"), "is given twice");
      library_parts_seen_ = true;
      level_ = Level::kLibraryParts;
      // Starts again for each factory part, so that the places in messages count from 0 within
      // their own array.
      library_index_ = 0;
      return true;
    }
    return WrongValue();
  }

  bool end_array() override {
    if (level_ == Level::kFactoryParts) {
      level_ = Level::kTop;
      return true;
    }
    if (level_ == Level::kLibraryParts) {
      level_ = Level::kFactoryPart;
      return true;
    }
    return WrongValue();
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // nlohmann's texts begin with "[json.exception.parse_error.101] ".
    std::string reason = error.what();
    const std::size_t tag = reason.find("] ");
    // Cuts through the first "] "; a text without the tag is kept whole.
    if (tag != std::string::npos) reason.erase(0, tag + 2);
    problem_ = "not valid JSON: " + reason;
    return false;
  }

 private:
  // What is open at this point of the JSON. Levels go down one at a time from kTop to kLibraryPart
  // and back up as objects and arrays close; kDone follows the end of the top object.
  enum class Level { kNone, kTop, kFactoryParts, kFactoryPart, kLibraryParts, kLibraryPart, kDone };

  static bool IsTextKey(const TextField* fields, std::size_t count, const std::string& key) {
    for (std::size_t i = 0; i < count; ++i) {
      if (key == fields[i].key || key == std::string(fields[i].key) + "_hex") return true;
    }
    return false;
  }

  // The place being read: "factory_parts[3].library_parts[0]" and, when
  // `key` is not empty, ".key" after it.
  std::string Where(const std::string& key) const {
    std::string where;
    if (level_ == Level::kFactoryPart || level_ == Level::kLibraryParts ||
        level_ == Level::kLibraryPart) {
      where = "factory_parts[" + std::to_string(factory_index_) + "]";
    }
    if (level_ == Level::kLibraryPart) {
      where += ".library_parts[" + std::to_string(library_index_) + "]";
    }
    // No dot goes before a key at the top level: "version" stands alone, while a name in the
    // fourth factory part gives "factory_parts[3].name".
    if (!key.empty()) where += (where.empty() ? "" : ".") + key;
    return where;
  }

  // The result is false on every path, so that a handler can return it directly and thereby stop
  // the parser.
  bool Fail(const std::string& where, const std::string& reason) {
    problem_ = (where.empty() ? "" : where + ": ") + reason;
    return false;
  }

  // A value of a type the key does not take (or a value where none belongs).
  bool WrongValue() {
    switch (level_) {
      case Level::kNone:
        return Fail("", "the top level must be an object");
      case Level::kTop:
        if (key_ == "version")
          return Fail("version", "must be a whole number from 0 to 4294967295");
        if (key_ == "schema")
          return Fail("schema", std::string("must be \"") + kMappingSchema + "\"");
        // key() lets only three keys through at the top, so this one is factory_parts.
        return Fail("factory_parts", "must be an array");
      case Level::kFactoryParts:
        // Going one level down makes Where include the index of the bad element: a number as the
        // second element gives "factory_parts[1]: must be an object". The parse ends here, so the
        // level need not be put back.
        level_ = Level::kFactoryPart;
        return Fail(Where(""), "must be an object");
      case Level::kLibraryParts:
        level_ = Level::kLibraryPart;
        return Fail(Where(""), "must be an object");
      case Level::kFactoryPart:
        if (key_ == "library_parts") return Fail(Where(key_), "must be an array");
        return Fail(Where(key_), "must be a string");
      case Level::kLibraryPart:
        for (const char* flag : kLibraryFlags) {
          if (key_ == flag) return Fail(Where(key_), "must be true or false");
        }
        return Fail(Where(key_), "must be a string");
      default:
        return Fail("", "nothing may follow the top level's object");
    }
  }

  bool TakeText(const TextField* fields, std::size_t count, Texts& texts,
                const std::string& value) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string key = fields[i].key;
      const bool hex = key_ == key + "_hex";
      if (key_ != key && !hex) continue;
      if (texts.given[i] != 0) {
        // The same form twice is a repeated key; otherwise the field came once plain and once as
        // hexadecimal, and the message asks for one of them.
        if (texts.given[i] == (hex ? 2 : 1)) return Fail(Where(key_), "is given twice");
        return Fail(Where(key), "give either \"" + key + "\" or \"" + key + "_hex\"");
      }
      std::string bytes = value;
      if (hex && !FromHex(value, &bytes)) {
        return Fail(Where(key_), "must be a string of hexadecimal digit pairs");
      }
      // Measured after decoding, and the size counts the terminator: a field of size 8 takes at
      // most 7 bytes, which is 14 hexadecimal digits.
      if (bytes.size() >= fields[i].size) {
        return Fail(Where(key), "is longer than " + std::to_string(fields[i].size - 1) + " bytes");
      }
      // The length 3 is given because the zero byte would otherwise end the set after the two line
      // breaks.
      if (bytes.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) {
        return Fail(Where(key),
                    "holds a line break or a zero byte, which a mapping file cannot carry");
      }
      texts.values[i] = std::move(bytes);
      texts.given[i] = hex ? 2 : 1;
      return true;
    }
    return WrongValue();
  }

  bool FinishLibraryPart() {
    level_ = Level::kLibraryPart;  // for the place in messages
    // Only the name is required. Other texts left out are stored empty, and flags left out are
    // false.
    if (library_texts_.given[0] == 0) return Fail(Where("name"), "is missing");
    std::vector<std::string>& v = library_texts_.values;
    if (list_->Find(v[0].data()) != nullptr) {
      return Fail(Where(""),
                  "library part " + Quoted(v[0]) + " appears twice in this factory part");
    }
    auto* part =
        new QV_MapLibPart(v[0].data(), v[3].data(), flags_[0], v[1].data(), flags_[1], flags_[2]);
    part->SetGenericPath(v[2].data());
    part->SetVendorCode(v[4].data());
    list_->Insert(part);
    // The index moves on only after the part is filed, so until then every message about it names
    // its own place.
    level_ = Level::kLibraryParts;
    ++library_index_;
    return true;
  }

  bool FinishFactoryPart() {
    // end_object has already gone up to the array, where Where would leave out this part's index.
    level_ = Level::kFactoryPart;
    std::vector<std::string>& v = factory_texts_.values;
    if (factory_texts_.given[0] == 0) return Fail(Where("name"), "is missing");
    if (!library_parts_seen_) return Fail(Where("library_parts"), "must be an array");
    if (list_->Entries() == 0) {
      return Fail(Where("library_parts"),
                  "is empty; a mapping file keeps no factory part without library parts");
    }
    // Looked up before the insertion, so on a duplicate list_ still owns the library parts and
    // frees them. Two parts may share a name if their cells differ.
    if (document_.IsFactoryPartExists(v[0].data(), v[1].data())) {
      return Fail(Where(""), "factory part " + FactoryLabel(v[0], v[1]) + " appears twice");
    }
    // release() hands the list to the document and leaves list_ empty, so ListOwner does not free
    // it a second time.
    document_.Insert(new QV_MapFPart(v[0].data(), v[1].data(), v[2].data(), false),
                     list_.release());
    level_ = Level::kFactoryParts;
    ++factory_index_;
    progress_.Update(factory_index_);
    return true;
  }

  std::string source_;
  VAREZ& document_;
  Progress progress_;
  std::string problem_;
  Level level_ = Level::kNone;
  std::string key_;
  bool version_seen_ = false;
  unsigned version_ = 0;
  bool factory_parts_seen_ = false;
  std::size_t factory_index_ = 0;
  std::size_t library_index_ = 0;
  Texts factory_texts_{3};
  Texts library_texts_{5};
  bool library_parts_seen_ = false;
  bool flags_[3] = {false, false, false};
  bool flag_seen_[3] = {false, false, false};
  // The library parts of the factory part being read; its library parts
  // are freed with it if the factory part is never filed.
  struct ListOwner {
    void operator()(QV_MapLibList* list) const {
      list->ResetIter();
      // The parts are gathered before any is deleted, so that the walk through the list never
      // depends on a freed part.
      std::vector<QV_MapLibPart*> parts;
      while (QV_MapLibPart* part = list->Iter()) parts.push_back(part);
      for (QV_MapLibPart* part : parts) delete part;
      delete list;
    }
  };
  std::unique_ptr<QV_MapLibList, ListOwner> list_;
};

}  // namespace

void WriteMappingJson(VAREZ& document, const std::function<void(const std::string&)>& out) {
  out("{\n  \"schema\": \"" + std::string(kMappingSchema) +
      "\",\n  \"version\": " + std::to_string(document.GetVersion()) + ",\n  \"factory_parts\": [");
  bool first = true;
  std::string chunk;
  Progress progress("writing JSON", "factory part");
  std::size_t written = 0;
  for (QV_MapFPart* part = document.GetFirstFactoryPart(); part != nullptr;
       part = document.GetNextFactoryPart()) {
    std::string name = NameOf(*part);
    std::string cell = CellOf(*part);
    QV_MapLibList* list = document.GetPartLibList(name.data(), cell.data());
    // Skipped before `first` changes, so a part without a list leaves no stray comma.
    if (list == nullptr) continue;
    // The separator goes before each part but the first, since it is not known here whether
    // another will follow.
    chunk = first ? "\n    {\n" : ",\n    {\n";
    first = false;
    const char* in = "      ";
    PutText(chunk, in, "name", name);
    PutText(chunk, in, "cell", cell);
    PutText(chunk, in, "path", PathOf(*part));
    const int count = list->Entries();
    if (count == 0) {
      chunk += "      \"library_parts\": []\n    }";
    } else {
      chunk += "      \"library_parts\": [\n";
      list->ResetIter();
      int index = 0;
      while (QV_MapLibPart* library_part = list->Iter()) {
        // The count taken beforehand tells which library part is last and goes without a comma.
        PutLibraryPart(chunk, *library_part, ++index == count);
      }
      chunk += "      ]\n    }";
    }
    // One call per factory part, after which the chunk is started afresh, so the text held at a
    // time is that of a single part.
    out(chunk);
    progress.Update(++written);
  }
  // With no part written the array closes on the line it was opened, as "factory_parts": [].
  out(first ? "]\n}\n" : "\n  ]\n}\n");
}

void ReadMappingJson(std::istream& in, const std::string& source, VAREZ& document) {
  Importer importer(source, document);
  // The final true makes the parser refuse anything but white space after the top object.
  const bool parsed = Json::sax_parse(in, &importer, nlohmann::json::input_format_t::json, true);
  // Finish runs only after a complete parse; after a stopped one it could replace the real reason
  // with a missing key.
  if (!parsed || !importer.Finish()) {
    throw FileFailure(source, importer.problem().empty() ? "cannot be read" : importer.problem());
  }
}

}  // namespace varez_tool
