// Write, then Read: a document built from the fuzzer's bytes is written
// (plain or encrypted, over an old file or a new one, backup kept or not,
// after a Remove or not) and read back. The file holds exactly the text that
// a formatter written here from the format's documentation gives (encrypted,
// followed by its integrity record when it holds a factory part), the
// document read back is the one written (less what the format does not
// carry), the backup holds the old file's text, and nothing else is left.
// A document the format cannot carry (a line break in a value) is refused
// and leaves every file as it was. The text made from records read in place
// is the one their getters give.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "mapfile/writer.h"
#include "model_env.h"
#include "reference_crypto.h"
#include "varez/document.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"
#include "varez/outside/rirarav.h"

namespace {

using varez_fuzz::DocumentValues;
using varez_fuzz::FactoryValues;
using varez_fuzz::PartValues;

const char kOldText[] = "Version: 3\n\nFPT: \"OLD\" \nFPH: \"\"\nQVP: \"o\" \"NoSeries\" F F F\n\n";

std::string Quoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// The text of a document as the format's documentation describes it.
std::string ReferenceText(const DocumentValues& document, unsigned version) {
  std::string text = "Version: " + std::to_string(version) + "\n\n";
  for (const FactoryValues& f : document.factory_parts) {
    if (!f.has_list) continue;
    text += "FPT: " + Quoted(f.name) + (f.hint.empty() ? " " : "") + "\n";
    text += "FPH: " + Quoted(f.path) + "\n";
    if (!f.cell.empty()) text += "ALT_CELL: " + Quoted(f.cell) + "\n";
    for (const PartValues& p : f.parts) {
      text += "QVP: " + Quoted(p.name) + " " +
              (p.subseries.empty() ? std::string("\"NoSeries\"") : Quoted(p.subseries)) +
              (p.select ? " T" : " F") + (p.user ? " T" : " F") + (p.obsolete ? " T" : " F") + "\n";
      if (!p.generic_path.empty()) text += "QVP1: " + Quoted(p.generic_path) + "\n";
      if (!p.path.empty()) text += "QVP2: " + Quoted(p.path) + "\n";
      if (!p.vendor_code.empty()) text += "VND: " + Quoted(p.vendor_code) + "\n";
    }
    text += "\n";
  }
  return text;
}

// A line break would split its record: no write carries one. Every other
// byte goes in as it is, plain or encrypted.
bool Unwritable(const std::string& value) {
  return value.find_first_of("\r\n") != std::string::npos;
}

// Whether the format can carry every value that is written.
bool Writable(const DocumentValues& document) {
  for (const FactoryValues& f : document.factory_parts) {
    if (!f.has_list) continue;
    for (const std::string* value : {&f.name, &f.path, &f.cell}) {
      if (Unwritable(*value)) return false;
    }
    for (const PartValues& p : f.parts) {
      for (const std::string* value :
           {&p.name, &p.subseries, &p.generic_path, &p.path, &p.vendor_code}) {
        if (Unwritable(*value)) return false;
      }
    }
  }
  return true;
}

std::string Fixed(std::string path) {
  QV_FixPathDelimiters(path.data());
  return path;
}

// What a read of the written text gives: blocks without library parts
// vanish, a repeated block shares the first one's list, a repeated library
// part name keeps the first part, and the values come back as the format
// gives them back.
DocumentValues ReadBack(const DocumentValues& written, unsigned version) {
  DocumentValues read;
  read.version = version;
  std::vector<std::pair<std::string, std::string>> seen;
  for (const FactoryValues& f : written.factory_parts) {
    if (!f.has_list || f.parts.empty()) continue;
    read.mapping_exists = true;
    FactoryValues r;
    r.name = f.name;
    r.cell = f.cell;
    r.path = f.path;
    r.has_list = true;
    std::set<std::string> names;
    for (const PartValues& p : f.parts) {
      if (!names.insert(p.name).second) continue;
      PartValues q = p;
      if (q.subseries.empty()) q.subseries = "NoSeries";
      q.generic_path = Fixed(q.generic_path);
      q.path = Fixed(q.path);
      r.parts.push_back(q);
    }
    read.factory_parts.push_back(r);
  }
  // A repeated factory part (same name and cell name) shares the list of its
  // first block; its own block adds only parts of new names.
  for (std::size_t i = 0; i < read.factory_parts.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      FactoryValues& first = read.factory_parts[j];
      FactoryValues& later = read.factory_parts[i];
      if (first.name != later.name || first.cell != later.cell) continue;
      for (const PartValues& p : later.parts) {
        bool known = false;
        for (const PartValues& q : first.parts) known = known || q.name == p.name;
        if (!known) first.parts.push_back(p);
      }
      break;
    }
  }
  for (std::size_t i = 0; i < read.factory_parts.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (read.factory_parts[j].name == read.factory_parts[i].name &&
          read.factory_parts[j].cell == read.factory_parts[i].cell) {
        read.factory_parts[i].parts = read.factory_parts[j].parts;
        break;
      }
    }
  }
  return read;
}

std::vector<char> Chars(const std::string& text) {
  std::vector<char> chars(text.begin(), text.end());
  chars.push_back('\0');
  return chars;
}

// Fills the document; the lists of factory parts equal to one inserted
// before are not taken by the document and go into *unowned.
void Build(varez_fuzz::ByteReader& in, VAREZ& document, std::vector<QV_MapLibList*>* unowned) {
  const unsigned factory_count = in.Below(4);
  for (unsigned i = 0; i < factory_count; ++i) {
    std::vector<char> name = Chars(in.String(110)), cell = Chars(in.String(110)),
                      path = Chars(in.String(530)), hint = Chars(in.String(8));
    auto* factory = new QV_MapFPart(name.data(), cell.data(), path.data(), in.Bool());
    factory->SetHint(hint.data());
    auto* list = new QV_MapLibList;
    const unsigned part_count = in.Below(3);
    for (unsigned j = 0; j < part_count; ++j) {
      std::vector<char> part_name = Chars(in.String(110)), sub = Chars(in.String(110)),
                        part_path = Chars(in.String(530)), generic = Chars(in.String(530)),
                        vendor = Chars(in.String(110));
      const std::uint8_t flags = in.Byte();
      auto* part = new QV_MapLibPart(part_name.data(), part_path.data(), flags & 1, sub.data(),
                                     (flags & 2) != 0, (flags & 4) != 0);
      part->SetGenericPath(generic.data());
      part->SetVendorCode(vendor.data());
      list->Insert(part);
    }
    if (document.GetPartLibList(name.data(), cell.data()) != nullptr) unowned->push_back(list);
    document.Insert(factory, list);
  }
  document.SetVersion(in.Byte() == 0xff ? 0xffffffffu : in.Below(1000));
}

// Frees a list that Remove left to its caller, once.
void FreeList(QV_MapLibList* list) {
  if (list == nullptr) return;
  list->ResetIter();
  while (QV_MapLibPart* part = list->Iter()) delete part;
  delete list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varez_fuzz::ByteReader in(data, size);
  const std::uint8_t mode = in.Byte();
  const bool encrypted = (mode & 1) != 0;
  const bool keep_backup = (mode & 2) != 0;
  const bool old_file = (mode & 4) != 0;
  const bool remove_first = (mode & 8) != 0;
  varez_fuzz::UseKeys(false);

  varez_test::ModelEnv model;
  model.AddDirectory("/maps");
  const std::string target = "/maps/board.map";
  std::string old_bytes = kOldText;
  if (old_file) {
    if (mode & 16) {
      old_bytes = varez_fuzz::ReferenceContainer(kOldText, varez_fuzz::kKeyNameA, varez_fuzz::kKeyA,
                                                 std::string(16, 'i'));
    }
    model.PutFile(target, old_bytes);
  }

  VAREZ document;
  std::vector<QV_MapLibList*> unowned;
  Build(in, document, &unowned);
  QV_MapLibList* removed_list = nullptr;
  if (remove_first) {
    QV_MapFPart* first = document.GetFirstFactoryPart();
    if (first != nullptr) {
      char name[QV_MAP_NAME_SIZE], cell[QV_MAP_NAME_SIZE];
      first->GetName(name);
      first->GetCellName(cell);
      removed_list = document.GetPartLibList(name, cell);
      FUZZ_CHECK(document.Remove(name, cell, true) == EQV_RM_Success, "Remove");
      // A list that another factory part still maps to is not freed here.
      QVS_List order = document.Get_List();
      QVS_List_Iterator walk(order);
      while (QVS_Obj* key = walk()) {
        auto* other = static_cast<QV_MapFPart*>(key);
        char other_name[QV_MAP_NAME_SIZE], other_cell[QV_MAP_NAME_SIZE];
        other->GetName(other_name);
        other->GetCellName(other_cell);
        if (document.GetPartLibList(other_name, other_cell) == removed_list) removed_list = nullptr;
      }
    }
  }
  const DocumentValues before = varez_fuzz::Snapshot(document);
  const bool writable = Writable(before);
  const unsigned version = before.version + 1;

  // Write reads records of the library's own classes in place: the text (or
  // the refusal) is the one their getters give.
  std::string direct, through, direct_reason, through_reason;
  const bool direct_made = varez::mapfile::FormatMappingText(
      document, version, direct, &direct_reason, varez::mapfile::RecordReading::kDirect);
  const bool through_made = varez::mapfile::FormatMappingText(
      document, version, through, &through_reason, varez::mapfile::RecordReading::kThroughGetters);
  FUZZ_CHECK(direct_made == through_made && direct == through && direct_reason == through_reason,
             "read in place:\n" + varez_fuzz::Printable(direct) + direct_reason +
                 "\nthrough the getters:\n" + varez_fuzz::Printable(through) + through_reason);

  char path[] = "/maps/board.map";
  const bool written = document.Write(path, keep_backup, encrypted);
  FUZZ_CHECK(written == writable, writable ? "Write failed" : "Write took a value it cannot carry");

  std::vector<std::string> names = model.Names("/maps");
  std::size_t backups = 0;
  for (const std::string& name : names) {
    FUZZ_CHECK(name.find(".tmp-") == std::string::npos, "left " + name);
    if (name == "board.map") continue;
    ++backups;
    FUZZ_CHECK(
        name.size() == 25 && name.compare(0, 6, "board_") == 0 && name.compare(21, 4, ".edm") == 0,
        "an unexpected file " + name);
    // The backup is the old text under the write key: the old container as
    // it was (an older writer's, without a record), or the plain old text
    // encrypted with its integrity record.
    const std::string bytes = model.Bytes("/maps/" + name);
    const std::optional<std::string> text = varez_fuzz::ReferenceDecrypt(
        bytes.substr(bytes.size() < 56 ? bytes.size() : 56), varez_fuzz::kKeyA,
        bytes.substr(bytes.size() < 40 ? bytes.size() : 40, 16));
    const std::string old_text = mode & 16
                                     ? std::string(kOldText)
                                     : varez_fuzz::ReferenceSealed(kOldText, varez_fuzz::kKeyA);
    FUZZ_CHECK(text && *text == old_text, "the backup is not the old text");
  }
  FUZZ_CHECK(backups == (written && old_file && keep_backup ? 1u : 0u),
             std::to_string(backups) + " backups");

  if (!written) {
    FUZZ_CHECK(model.Exists(target) == old_file, "a refused write changed what exists");
    if (old_file) FUZZ_CHECK(model.Bytes(target) == old_bytes, "a refused write changed the file");
    FUZZ_CHECK(document.GetVersion() == before.version, "a refused write counted the version");
  } else {
    const std::string bytes = model.Bytes(target);
    std::string plain = bytes;
    if (encrypted) {
      FUZZ_CHECK(bytes.size() >= 56 && bytes.compare(0, 8, varez_fuzz::kHeader) == 0 &&
                     bytes.substr(8, 32) == varez_fuzz::ReferenceKeyId(varez_fuzz::kKeyNameA),
                 "not a container under the write key");
      const std::optional<std::string> text =
          varez_fuzz::ReferenceDecrypt(bytes.substr(56), varez_fuzz::kKeyA, bytes.substr(40, 16));
      FUZZ_CHECK(text.has_value(), "the container does not decrypt");
      plain = *text;
    }
    const std::string text = ReferenceText(before, version);
    const std::string expected =
        encrypted ? varez_fuzz::ReferenceSealed(text, varez_fuzz::kKeyA) : text;
    FUZZ_CHECK(plain == expected, "the file holds\n" + varez_fuzz::Printable(plain) +
                                      "\nexpected\n" + varez_fuzz::Printable(expected));
    FUZZ_CHECK(document.GetVersion() == version, "the version was not counted up");

    VAREZ again;
    FUZZ_CHECK(again.Read(path, encrypted) == EQV_RM_Success, "the written file does not read");
    const DocumentValues read = varez_fuzz::Snapshot(again);
    DocumentValues wanted = ReadBack(before, version);
    FUZZ_CHECK(read == wanted, "read back:\n" + varez_fuzz::Describe(read) + "expected:\n" +
                                   varez_fuzz::Describe(wanted));
    varez_fuzz::DestroyAll(again);
  }
  FUZZ_CHECK(model.OpenHandles() == 0, "a handle was left open");
  varez_fuzz::DestroyAll(document);
  FreeList(removed_list);
  for (QV_MapLibList* list : unowned) FreeList(list);
  return 0;
}
