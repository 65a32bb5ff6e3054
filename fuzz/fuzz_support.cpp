/*
 * Gives the fuzz targets their common tools: a report that ends the process, a reader that cuts
 * the input into values, comparable copies of documents, and the setting of keys. A target
 * typically compares two Snapshot results and prints them with Describe when they differ.
 * Snapshots own copies of all their strings, so they stay valid after DestroyAll has freed the
 * document. The name of the current input and the configured keys are state of the whole process
 * and stay from one input to the next until set again.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "mapfile/document_access.h"
#include "varez/keys.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"

namespace varez_fuzz {

namespace {
// A static inside a function is built on first use, so it is ready even for a call made while
// other globals are still being set up. The empty name means that no input was named.
std::string& CurrentInput() {
  static std::string name;
  return name;
}
}  // namespace

void SetCurrentInput(const std::string& name) { CurrentInput() = name; }

void Fail(const char* file, int line, const char* condition, const std::string& detail) {
  if (!CurrentInput().empty()) std::fprintf(stderr, "input %s\n", CurrentInput().c_str());
  std::fprintf(stderr, "%s:%d: property broken: %s\n%s\n", file, line, condition, detail.c_str());
  // _Exit need not flush streams, so the report is flushed before either way out.
  std::fflush(stderr);
  // _Exit runs no destructors and no atexit handlers, so nothing that runs at a normal exit can
  // change the status 1.
  if (!CurrentInput().empty()) std::_Exit(1);
  std::abort();
}

// At the end the position stays where it is, so it never passes size_ and the subtractions from
// size_ cannot wrap.
std::uint8_t ByteReader::Byte() { return position_ < size_ ? data_[position_++] : 0; }

unsigned ByteReader::Below(unsigned limit) {
  const unsigned value = static_cast<unsigned>(Byte()) << 8 | Byte();
  // A limit of 0 still uses up two bytes of input. The remainder brings the number into range: 25
  // with a limit of 9 gives 25 % 10 = 5.
  return limit == 0 ? 0 : value % (limit + 1);
}

std::string ByteReader::String(std::size_t max_size) {
  std::size_t length = Byte();
  // Above 255 one byte cannot reach every length, so a second becomes the low half. With a maximum
  // of 300, the bytes 01 90 give 400, and 400 % 301 = 99.
  if (max_size > 255) length = length << 8 | Byte();
  length = length % (max_size + 1);
  // A length beyond the input is cut to what is left, so a short input gives a shorter string and
  // no read past its end.
  if (length > size_ - std::min(position_, size_)) length = size_ - std::min(position_, size_);
  std::string text(reinterpret_cast<const char*>(data_) + position_, length);
  position_ += length;
  return text;
}

std::string ByteReader::Rest() {
  if (position_ >= size_) return std::string();
  std::string text(reinterpret_cast<const char*>(data_) + position_, size_ - position_);
  position_ = size_;
  return text;
}

std::string Printable(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // The unsigned type matters for the table lookups below: as a negative char, a byte from 0x80 up
  // would give a negative index. A tab comes out as \x09, and a UTF-8 character as one escape for
  // each of its bytes.
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + "\"";
}

// A field added to PartValues has to be added here as well, or a difference in it goes unnoticed.
bool PartValues::operator==(const PartValues& o) const {
  return name == o.name && subseries == o.subseries && generic_path == o.generic_path &&
         path == o.path && vendor_code == o.vendor_code && select == o.select && user == o.user &&
         obsolete == o.obsolete;
}

// has_list is compared on its own because a missing list and an empty one both leave `parts`
// empty.
bool FactoryValues::operator==(const FactoryValues& o) const {
  return name == o.name && cell == o.cell && path == o.path && hint == o.hint &&
         support_alternate == o.support_alternate && has_list == o.has_list && parts == o.parts;
}

// The vectors compare element by element, so the same factory parts in another order count as a
// different document.
bool DocumentValues::operator==(const DocumentValues& o) const {
  return version == o.version && mapping_exists == o.mapping_exists &&
         factory_parts == o.factory_parts;
}

// Walks the factory-part list and looks each part up in the dictionary. A factory part that only
// the dictionary holds therefore does not appear in the result.
DocumentValues Snapshot(VAREZ& document) {
  using varez::detail::DocumentAccess;
  DocumentValues values;
  values.version = document.GetVersion();
  values.mapping_exists = DocumentAccess::MappingExists(document);
  QVS_Dictionary& dictionary = DocumentAccess::Dictionary(document);
  QVS_List_Iterator order(DocumentAccess::FactoryList(document));
  while (QVS_Obj* key = order()) {
    auto* factory = static_cast<QV_MapFPart*>(key);
    FactoryValues f;
    // One buffer serves all the getters below, so each value is copied into its string before the
    // next call overwrites it.
    char text[QV_MAP_PATH_SIZE];
    factory->GetName(text);
    f.name = text;
    factory->GetCellName(text);
    f.cell = text;
    factory->GetPath(text);
    f.path = text;
    f.hint = factory->GetHint();
    f.support_alternate = factory->IsSupportAlternate();
    // Null leaves has_list false, which Describe shows as "(no list)".
    if (QVS_Obj* value = dictionary.findValue(key)) {
      f.has_list = true;
      QVS_List_Iterator walk(*static_cast<QV_MapLibList*>(value));
      while (QVS_Obj* element = walk()) {
        auto* part = static_cast<QV_MapLibPart*>(element);
        PartValues p;
        part->GetName(text);
        p.name = text;
        part->GetPath(text);
        p.path = text;
        p.subseries = part->GetSubSeriesName();
        p.generic_path = part->GetGenericPath();
        p.vendor_code = part->GetVendorCode();
        p.select = part->GetSelect();
        p.user = part->GetIsUser();
        p.obsolete = part->GetIsObsolite();
        f.parts.push_back(p);
      }
    }
    values.factory_parts.push_back(f);
  }
  return values;
}

std::string Describe(const DocumentValues& values) {
  std::string out = "version " + std::to_string(values.version) +
                    (values.mapping_exists ? ", mapping exists" : "") + "\n";
  for (const FactoryValues& f : values.factory_parts) {
    out += "  FP " + Printable(f.name) + " cell " + Printable(f.cell) + " path " +
           Printable(f.path) + " hint " + Printable(f.hint) + (f.support_alternate ? " alt" : "") +
           (f.has_list ? "" : " (no list)") + "\n";
    for (const PartValues& p : f.parts) {
      // The three letters stand for select, user and obsolete in that order: "TFF" is a part that
      // is selected only.
      out += "    LP " + Printable(p.name) + " sub " + Printable(p.subseries) + " " +
             (p.select ? "T" : "F") + (p.user ? "T" : "F") + (p.obsolete ? "T" : "F") +
             " generic " + Printable(p.generic_path) + " path " + Printable(p.path) + " vendor " +
             Printable(p.vendor_code) + "\n";
    }
  }
  return out;
}

// Gathers all pointers first and deletes afterwards, so that no iterator walks over freed records.
// The sets hold each pointer once, so a part that stands in two lists is deleted once.
void DestroyAll(VAREZ& document) {
  using varez::detail::DocumentAccess;
  QVS_Dictionary& dictionary = DocumentAccess::Dictionary(document);
  std::set<QVS_Obj*> keys, lists, parts, orphans;
  QVS_Dictionary_Iterator entries(dictionary);
  while (QVS_Obj* key = entries()) {
    keys.insert(key);
    if (QVS_Obj* list = entries.value()) lists.insert(list);
  }
  QVS_List_Iterator order(DocumentAccess::FactoryList(document));
  while (QVS_Obj* key = order()) {
    // Factory parts that are also dictionary keys are left to document.Clear(); deleting them here
    // too would free them twice.
    if (!keys.count(key)) orphans.insert(key);
  }
  for (QVS_Obj* list : lists) {
    QVS_List_Iterator walk(*static_cast<QV_MapLibList*>(list));
    while (QVS_Obj* part = walk()) parts.insert(part);
  }
  for (QVS_Obj* part : parts) delete part;
  for (QVS_Obj* orphan : orphans) delete orphan;
  // The list still points at the orphans just deleted, so it is emptied before Clear() runs. The
  // library lists keep their pointers to deleted parts, so Clear() must not look into those parts.
  DocumentAccess::FactoryList(document).clear();
  document.Clear();
}

// The three vectors of the table run in parallel: one index is one key. A goes in first in both
// cases, which keeps it the write key.
void UseKeys(bool both) {
  roz_keytable table;
  table.names.push_back(kKeyNameA);
  table.numbers.push_back(1);
  table.keys.emplace_back(kKeyA.begin(), kKeyA.end());
  if (both) {
    table.names.push_back(kKeyNameB);
    table.numbers.push_back(2);
    table.keys.emplace_back(kKeyB.begin(), kKeyB.end());
  }
  std::string error;
  // FUZZ_CHECK evaluates its condition in every build, unlike assert, so the installation may
  // stand inside it.
  FUZZ_CHECK(varez::InstallKeyTable(table, &error), error);
}

void UseNoKeys() {
  // An empty table is refused and leaves no keys, whatever the key file
  // variable says.
  std::string error;
  // The result is ignored because refusal is expected; the check below looks at the state that
  // counts.
  varez::InstallKeyTable(roz_keytable(), &error);
  FUZZ_CHECK(!varez::HasWriteKey(), "keys are still configured");
}

std::string DropCarriageReturns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A return at the very end of the text has no line feed after it and stays. Of "\r\r\n" only
    // the second return goes, which leaves "\r\n".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace varez_fuzz
