// VAREZ::Write: the document formatted as mapping text, a backup of the file
// at the path, then the text in its place.
#include "mapfile/writer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "mapfile/backup.h"
#include "mapfile/document_access.h"
#include "mapfile/format.h"
#include "mapfile/messages.h"
#include "platform/env.h"
#include "platform/memory.h"
#include "records/record_fields.h"
#include "streams/buffer_access.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"
#include "varez/outside/rirarav.h"
#include "varez/outside/vorridezo.h"
#include "varez/streams.h"

namespace varez::mapfile {

namespace {

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// A value as the text carries it between two double quotes.
struct PlainValue {
  const char* text;
  std::size_t size;
};

// A field that its getter copies into a caller's buffer of `array` bytes
// (names, paths, the cell name): at most array - 1 bytes of it. False when
// the value is not plain (the writer's general path then takes the record).
bool CopiedField(const char* field, std::size_t array, PlainValue* value) {
  const format::ValueBytes bytes = format::ScanValue(field, array - 1);
  if (!bytes.plain()) return false;
  *value = PlainValue{field, bytes.size};
  return true;
}

// A field that its getter hands out as a pointer to its array of `array`
// bytes (the generic path, subseries name, vendor code): read to its
// terminating zero. False when the value is not plain or has no terminating
// zero inside its array.
bool PointedField(const char* field, std::size_t array, PlainValue* value) {
  const format::ValueBytes bytes = format::ScanValue(field, array);
  if (!bytes.plain() || !bytes.terminated) return false;
  *value = PlainValue{field, bytes.size};
  return true;
}

// The whole zero-terminated `value`, scanned once.
format::ValueBytes ScanWhole(const char* value) {
  return format::ScanValue(value, std::strlen(value) + 1);
}

// The records of one library part, or the first records of one factory
// part, as the direct path reads them from a record in place: every value
// plain.
struct DirectPart {
  PlainValue name;
  PlainValue subseries;
  PlainValue generic_path;
  PlainValue path;
  PlainValue vendor_code;
  bool select;
  bool user;
  bool obsolete;
};

struct DirectFactory {
  PlainValue name;
  PlainValue path;
  PlainValue cell_name;
  bool empty_hint;
};

// "<tag> " and a value in quotes.
constexpr std::size_t FieldSize(std::string_view tag, const PlainValue& value) {
  return tag.size() + 1 + value.size + 2;
}

// How many bytes the records of `part` take, line ends included.
std::size_t SizeOf(const DirectPart& part) {
  std::size_t size = FieldSize(format::kLibraryPartTag, part.name) + 1 +
                     (part.subseries.size == 0 ? format::kNoSeries.size() : part.subseries.size) +
                     2 + 6 + 1;
  if (part.generic_path.size != 0)
    size += FieldSize(format::kGenericPathTag, part.generic_path) + 1;
  if (part.path.size != 0) size += FieldSize(format::kLibraryPathTag, part.path) + 1;
  if (part.vendor_code.size != 0) size += FieldSize(format::kVendorCodeTag, part.vendor_code) + 1;
  return size;
}

std::size_t SizeOf(const DirectFactory& factory) {
  std::size_t size = FieldSize(format::kFactoryNameTag, factory.name) +
                     (factory.empty_hint ? 1 : 0) + 1 +
                     FieldSize(format::kFactoryPathTag, factory.path) + 1;
  if (factory.cell_name.size != 0) size += FieldSize(format::kCellNameTag, factory.cell_name) + 1;
  return size;
}

char* PutTag(char* at, std::string_view tag) {
  std::memcpy(at, tag.data(), tag.size());
  at += tag.size();
  *at++ = format::kSeparator;
  return at;
}

char* PutQuoted(char* at, const PlainValue& value) {
  *at++ = format::kQuote;
  std::memcpy(at, value.text, value.size);
  at += value.size;
  *at++ = format::kQuote;
  return at;
}

// "<tag> <quoted value>" and a line end.
char* PutRecord(char* at, std::string_view tag, const PlainValue& value) {
  at = PutQuoted(PutTag(at, tag), value);
  *at++ = format::kLineEnd;
  return at;
}

char* PutFlag(char* at, bool value) {
  *at++ = format::kSeparator;
  *at++ = value ? format::kTrue : format::kFalse;
  return at;
}

// The records of `part` at `at`, which has room for SizeOf(part) bytes; the
// same bytes as FormatLibraryPart gives.
char* Put(char* at, const DirectPart& part) {
  at = PutQuoted(PutTag(at, format::kLibraryPartTag), part.name);
  *at++ = format::kSeparator;
  if (part.subseries.size == 0) {
    *at++ = format::kQuote;
    std::memcpy(at, format::kNoSeries.data(), format::kNoSeries.size());
    at += format::kNoSeries.size();
    *at++ = format::kQuote;
  } else {
    at = PutQuoted(at, part.subseries);
  }
  at = PutFlag(at, part.select);
  at = PutFlag(at, part.user);
  at = PutFlag(at, part.obsolete);
  *at++ = format::kLineEnd;
  if (part.generic_path.size != 0) at = PutRecord(at, format::kGenericPathTag, part.generic_path);
  if (part.path.size != 0) at = PutRecord(at, format::kLibraryPathTag, part.path);
  if (part.vendor_code.size != 0) at = PutRecord(at, format::kVendorCodeTag, part.vendor_code);
  return at;
}

// The "FPT:", "FPH:" and "ALT_CELL:" records; the same bytes as
// FormatFactoryPart gives before the library parts.
char* Put(char* at, const DirectFactory& factory) {
  at = PutQuoted(PutTag(at, format::kFactoryNameTag), factory.name);
  if (factory.empty_hint) *at++ = format::kSeparator;
  *at++ = format::kLineEnd;
  at = PutRecord(at, format::kFactoryPathTag, factory.path);
  if (factory.cell_name.size != 0) at = PutRecord(at, format::kCellNameTag, factory.cell_name);
  return at;
}

// The first pass: how long the text will be, and what a value that cannot
// be written holds.
class TextMeasure {
 public:
  // With `strict`, every control byte but tab is refused, else line breaks.
  explicit TextMeasure(bool strict)
      : rule_(strict ? format::ValueRule::kNoControlByte : format::ValueRule::kNoLineBreak) {}

  void Put(std::string_view text) { size_ += text.size(); }
  void Put(char) { ++size_; }
  template <class Records>
  void PutDirect(const Records& records) {
    size_ += SizeOf(records);
  }
  std::size_t Mark() const { return size_; }
  bool Overflowed() const { return false; }
  void Rewind(std::size_t mark) { size_ = mark; }
  bool Quoted(const char* value, const char* field) {
    const format::ValueBytes bytes = ScanWhole(value);
    switch (format::ShapeOf(bytes, rule_)) {
      case format::Shape::kPlain:
        size_ += bytes.size + 2;
        return true;
      case format::Shape::kQuoted:
        size_ += QV_addQuotes(value).size();
        return true;
      case format::Shape::kUnwritable:
        break;
    }
    Refuse(value, field);
    return false;
  }
  // Name the record a refused value belongs to, in front of the problem.
  void Within(QV_MapLibPart& part);
  void Within(const QV_MapFPart& factory);
  std::size_t size() const { return size_; }
  std::string& problem() { return problem_; }

 private:
  // Kept out of the passes' way: a refusal is rare.
  [[gnu::noinline, gnu::cold]] void Refuse(const char* value, const char* field);

  format::ValueRule rule_;
  std::size_t size_ = 0;
  std::string problem_;
};

// The second pass: the text itself, into room the first pass measured. A
// value that no longer fits (a record whose getters answered differently
// the second time) leaves the text incomplete rather than overrunning it.
class TextFill {
 public:
  TextFill(char* at, std::size_t room) : at_(at), end_(at + room) {}
  // Into `text`, from its end, within its capacity: its size grows a slice
  // at a time as the text comes (so that no more of its room is filled than
  // the text needs), and Used() tells how much came.
  explicit TextFill(std::string& text)
      : at_(text.data() + text.size()), end_(at_), growing_(&text) {}

  void Put(std::string_view text) {
    if (!Fits(text.size())) return;
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void Put(char c) {
    if (Fits(1)) *at_++ = c;
  }
  template <class Records>
  void PutDirect(const Records& records) {
    if (Fits(SizeOf(records))) at_ = varez::mapfile::Put(at_, records);
  }
  char* Mark() const { return at_; }
  void Rewind(char* mark) { at_ = mark; }
  bool Quoted(const char* value, const char*) {
    const format::ValueBytes bytes = ScanWhole(value);
    switch (format::ShapeOf(bytes, format::ValueRule::kNoLineBreak)) {
      case format::Shape::kPlain:
        if (Fits(bytes.size + 2)) {
          *at_++ = format::kQuote;
          std::memcpy(at_, value, bytes.size);
          at_ += bytes.size;
          *at_++ = format::kQuote;
        }
        return true;
      case format::Shape::kQuoted:
        Put(QV_addQuotes(value));
        return true;
      case format::Shape::kUnwritable:
        break;
    }
    return false;
  }
  void Within(QV_MapLibPart&) {}
  void Within(const QV_MapFPart&) {}
  // Every byte measured was written, and no more.
  bool Complete() const { return !overflow_ && at_ == end_; }
  // Something did not fit: the text is incomplete.
  bool Overflowed() const { return overflow_; }
  // How many bytes of a growing text are written (its size then ends there).
  std::size_t Used() const { return static_cast<std::size_t>(at_ - growing_->data()); }

 private:
  static constexpr std::size_t kGrowth = std::size_t{1} << 20;

  bool Fits(std::size_t size) {
    if (size <= static_cast<std::size_t>(end_ - at_)) return true;
    if (growing_ != nullptr && !overflow_) {
      std::string& text = *growing_;
      const std::size_t used = Used();
      const std::size_t wanted = used + (size > kGrowth ? size : kGrowth);
      if (size <= text.capacity() - used) {
        // Within the capacity: the storage stays where it is.
        text.resize(wanted < text.capacity() ? wanted : text.capacity());
        at_ = text.data() + used;
        end_ = text.data() + text.size();
        return true;
      }
    }
    overflow_ = true;
    return false;
  }

  char* at_;
  char* end_;
  std::string* growing_ = nullptr;
  bool overflow_ = false;
};

// "<tag> <quoted value>" without its line end; false when the value cannot
// be written.
template <class Out>
bool Field(Out& out, std::string_view tag, const char* value, const char* field) {
  out.Put(tag);
  out.Put(format::kSeparator);
  return out.Quoted(value, field);
}

std::string NameOf(const QV_MapPart& part) {
  char name[QV_MAP_NAME_SIZE];
  part.GetName(name);
  return name;
}

// How a pass walks the library lists: through their own iterators, as the
// text going into an open file does (leaving each iterator after the list's
// last part), or, for a pass made before the file is open, without moving
// them.
enum class Walk { kThroughIterators, kLeavingIterators };

// The library parts of `parts`, in list order. A list of the library's own
// class is walked without its list iterator unless `walk` asks for it; a
// list of a derived class is always walked through its own ResetIter and
// Iter.
template <typename Visit>
bool ForEachLibraryPart(QV_MapLibList& parts, Walk walk, Visit visit) {
  if (walk == Walk::kLeavingIterators && typeid(parts) == typeid(QV_MapLibList)) {
    const unsigned count = parts.entries();
    for (unsigned i = 0; i < count; ++i) {
      if (!visit(*static_cast<QV_MapLibPart*>(parts.at(i)))) return false;
    }
    return true;
  }
  parts.ResetIter();
  while (QV_MapLibPart* part = parts.Iter()) {
    if (!visit(*part)) return false;
  }
  return true;
}

template <class Out>
void Version(Out& out, unsigned int version) {
  out.Put(format::kVersionTag);
  out.Put(format::kSeparator);
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, version).ptr;
  out.Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  out.Put(format::kLineEnd);
  out.Put(format::kLineEnd);
}

template <class Out>
void Flag(Out& out, bool value) {
  out.Put(format::kSeparator);
  out.Put(value ? format::kTrue : format::kFalse);
}

// The copying getters always leave a terminated string in their buffer, so
// the buffers need no filling beforehand.
template <class Out>
bool FormatLibraryPart(Out& out, QV_MapLibPart& part) {
  char name[QV_MAP_NAME_SIZE];
  part.GetName(name);
  if (!Field(out, format::kLibraryPartTag, name, "name")) return false;

  out.Put(format::kSeparator);
  char* subseries = part.GetSubSeriesName();
  if (IsEmpty(subseries)) {
    out.Put(format::kQuote);
    out.Put(format::kNoSeries);
    out.Put(format::kQuote);
  } else if (!out.Quoted(subseries, "subseries name")) {
    return false;
  }
  Flag(out, part.GetSelect());
  Flag(out, part.GetIsUser());
  Flag(out, part.GetIsObsolite());
  out.Put(format::kLineEnd);

  char* generic_path = part.GetGenericPath();
  if (!IsEmpty(generic_path)) {
    if (!Field(out, format::kGenericPathTag, generic_path, "generic path")) return false;
    out.Put(format::kLineEnd);
  }
  char path[QV_MAP_PATH_SIZE];
  part.GetPath(path);
  if (!IsEmpty(path)) {
    if (!Field(out, format::kLibraryPathTag, path, "path")) return false;
    out.Put(format::kLineEnd);
  }
  char* vendor_code = part.GetVendorCode();
  if (!IsEmpty(vendor_code)) {
    if (!Field(out, format::kVendorCodeTag, vendor_code, "vendor code")) return false;
    out.Put(format::kLineEnd);
  }
  return true;
}

template <class Out>
bool FormatFactoryPart(Out& out, QV_MapFPart& factory, QV_MapLibList& parts, Walk walk) {
  char name[QV_MAP_NAME_SIZE];
  factory.GetName(name);
  if (!Field(out, format::kFactoryNameTag, name, "name")) return false;
  // Only an empty hint is written: as the blank that ends the record.
  if (IsEmpty(factory.GetHint())) out.Put(format::kSeparator);
  out.Put(format::kLineEnd);

  char path[QV_MAP_PATH_SIZE];
  factory.GetPath(path);
  if (!Field(out, format::kFactoryPathTag, path, "path")) return false;
  out.Put(format::kLineEnd);

  char cell_name[QV_MAP_NAME_SIZE];
  factory.GetCellName(cell_name);
  if (!IsEmpty(cell_name)) {
    if (!Field(out, format::kCellNameTag, cell_name, "cell name")) return false;
    out.Put(format::kLineEnd);
  }

  const bool formatted = ForEachLibraryPart(parts, walk, [&out](QV_MapLibPart& part) {
    if (FormatLibraryPart(out, part)) return true;
    out.Within(part);
    return false;
  });
  if (!formatted) return false;
  out.Put(format::kLineEnd);
  return true;
}

// The direct path: a block of records of the library's own classes, read in
// place. False when a record is of a derived class or a value is not plain
// (a double quote, a control byte): the general path then formats the block,
// which gives the same bytes for the values it can carry and refuses the
// others with the reason.
bool ReadDirect(const QV_MapLibPart& part, DirectPart* direct) {
  if (!records::IsLibraryClass(part)) return false;
  direct->select = records::RecordFields::Select(part);
  direct->user = records::RecordFields::IsUser(part);
  direct->obsolete = records::RecordFields::IsObsolete(part);
  return CopiedField(records::RecordFields::Name(part), QV_MAP_NAME_SIZE, &direct->name) &&
         PointedField(records::RecordFields::SubSeriesName(part), QV_MAP_NAME_SIZE,
                      &direct->subseries) &&
         PointedField(records::RecordFields::GenericPath(part), QV_MAP_PATH_SIZE,
                      &direct->generic_path) &&
         CopiedField(records::RecordFields::Path(part), QV_MAP_PATH_SIZE, &direct->path) &&
         PointedField(records::RecordFields::VendorCode(part), QV_MAP_NAME_SIZE,
                      &direct->vendor_code);
}

bool ReadDirect(const QV_MapFPart& factory, DirectFactory* direct) {
  direct->empty_hint = records::FactoryPartFields::Hint(factory)[0] == '\0';
  return CopiedField(records::RecordFields::Name(factory), QV_MAP_NAME_SIZE, &direct->name) &&
         CopiedField(records::RecordFields::Path(factory), QV_MAP_PATH_SIZE, &direct->path) &&
         CopiedField(records::FactoryPartFields::CellName(factory), QV_MAP_NAME_SIZE,
                     &direct->cell_name);
}

template <class Out>
bool FormatFactoryPartDirect(Out& out, QV_MapFPart& factory, QV_MapLibList& parts, Walk walk) {
  DirectFactory direct;
  if (!ReadDirect(factory, &direct)) return false;
  out.PutDirect(direct);
  const bool formatted = ForEachLibraryPart(parts, walk, [&out](QV_MapLibPart& part) {
    DirectPart records;
    if (!ReadDirect(part, &records)) return false;
    out.PutDirect(records);
    return true;
  });
  if (!formatted) return false;
  out.Put(format::kLineEnd);
  return true;
}

// One block of the text: by the direct path where it can, else by the
// general one.
// How a pass formats: as FormatMappingText is asked to, or by the direct
// path alone (failing at the first block it cannot take).
enum class Reading { kDirect, kThroughGetters, kDirectOnly };

Reading ReadingFor(RecordReading reading) {
  return reading == RecordReading::kDirect ? Reading::kDirect : Reading::kThroughGetters;
}

template <class Out>
bool FormatBlock(Out& out, QV_MapFPart& factory, QV_MapLibList& parts, Walk walk, Reading reading) {
  if (reading != Reading::kThroughGetters && records::IsLibraryClass(factory) &&
      records::IsLibraryClass(parts)) {
    const auto mark = out.Mark();
    if (FormatFactoryPartDirect(out, factory, parts, walk)) return true;
    out.Rewind(mark);
  }
  if (reading == Reading::kDirectOnly) return false;
  return FormatFactoryPart(out, factory, parts, walk);
}

void TextMeasure::Refuse(const char* value, const char* field) {
  const std::size_t bad = ScanWhole(value).first_control;
  problem_ = std::string("the ") + field + " " + Shown(value) + " holds " +
             NameOfByte(static_cast<unsigned char>(value[bad])) +
             ", which a mapping file cannot carry";
}

void TextMeasure::Within(QV_MapLibPart& part) {
  problem_ = "library part " + Shown(NameOf(part)) + ": " + problem_;
}

void TextMeasure::Within(const QV_MapFPart& factory) {
  char cell[QV_MAP_NAME_SIZE];
  factory.GetCellName(cell);
  std::string where = "factory part " + Shown(NameOf(factory));
  if (cell[0] != '\0') where += " (cell " + Shown(cell) + ")";
  problem_ = where + ": " + problem_;
}

// A factory part of the list with the library list the dictionary maps it
// to: one block of the text.
struct Block {
  QV_MapFPart* factory;
  QV_MapLibList* parts;
};

// Where the fields that the text carries lie in a record, taken once from
// records of the library's own classes (a subclass keeps its base's
// layout). Walking the records is what formatting waits for: a document
// holds hundreds of bytes of fixed arrays for every few bytes of text, so
// every field read is a cache miss unless it was asked for ahead.
class FieldLines {
 public:
  static const FieldLines& Get() {
    static const FieldLines lines;
    return lines;
  }

  void Factory(const QV_MapFPart* factory) const { Fetch(factory, factory_); }
  void Part(const QV_MapLibPart* part) const { Fetch(part, part_); }

 private:
  static constexpr std::size_t kFields = 5;

  struct FactoryProbe : QV_MapFPart {
    FactoryProbe() : QV_MapFPart(kEmpty, kEmpty, kEmpty, false) {}
    std::array<std::size_t, kFields> Offsets() const {
      return {Offset(m_name), Offset(m_path), Offset(m_cellName), Offset(m_hint), 0};
    }
    std::size_t Offset(const char* field) const {
      return static_cast<std::size_t>(field - reinterpret_cast<const char*>(this));
    }
  };
  struct PartProbe : QV_MapLibPart {
    PartProbe() : QV_MapLibPart(kEmpty, kEmpty, false, kEmpty, false, false) {}
    // The flags sit just before the generic path.
    std::array<std::size_t, kFields> Offsets() const {
      return {Offset(m_name), Offset(m_path), Offset(m_genericPath), Offset(m_subSeriesName),
              Offset(m_vendorCode)};
    }
    std::size_t Offset(const char* field) const {
      return static_cast<std::size_t>(field - reinterpret_cast<const char*>(this));
    }
  };

  FieldLines() : factory_(FactoryProbe().Offsets()), part_(PartProbe().Offsets()) {}

  // The first two cache lines of each field: values are short.
  static void Fetch(const void* record, const std::array<std::size_t, kFields>& offsets) {
    const char* base = static_cast<const char*>(record);
    for (std::size_t offset : offsets) {
      __builtin_prefetch(base + offset);
      __builtin_prefetch(base + offset + 63);
    }
  }

  static char kEmpty[1];

  std::array<std::size_t, kFields> factory_;
  std::array<std::size_t, kFields> part_;
};

char FieldLines::kEmpty[1] = {'\0'};

// How far ahead of the block being formatted its successors are asked for,
// in blocks: the records first, then the list's storage, then its parts.
constexpr std::size_t kAheadRecords = 6;
constexpr std::size_t kAheadList = 4;
constexpr std::size_t kAheadParts = 2;

void AskAhead(const std::vector<Block>& blocks, std::size_t at) {
  const FieldLines& lines = FieldLines::Get();
  const std::size_t n = blocks.size();
  if (at + kAheadRecords < n) {
    lines.Factory(blocks[at + kAheadRecords].factory);
    __builtin_prefetch(blocks[at + kAheadRecords].parts);
  }
  if (at + kAheadList < n) static_cast<void>(blocks[at + kAheadList].parts->entries());
  if (at + kAheadParts < n) {
    const QV_MapLibList& parts = *blocks[at + kAheadParts].parts;
    const unsigned count = parts.entries();
    for (unsigned i = 0; i < count; ++i) {
      lines.Part(static_cast<const QV_MapLibPart*>(parts.at(i)));
    }
  }
}

template <class Out>
bool FormatBlocks(Out& out, unsigned int version, const std::vector<Block>& blocks, Walk walk,
                  Reading reading) {
  Version(out, version);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    AskAhead(blocks, i);
    if (!FormatBlock(out, *blocks[i].factory, *blocks[i].parts, walk, reading)) {
      out.Within(*blocks[i].factory);
      return false;
    }
    if (out.Overflowed()) return false;
  }
  return true;
}

// The blocks of the text, in order, and its length: the first pass, which
// refuses a value the text cannot carry (with the reason in *reason) and
// moves no list iterator. With `strict` (text to be encrypted), a value with
// any control byte but tab is refused; otherwise one with a line break. Keys of the list that the
// dictionary does not map are not written; each is looked up once, for both passes.
void CollectBlocks(VAREZ& document, std::vector<Block>* blocks) {
  QVS_Dictionary& dictionary = detail::DocumentAccess::Dictionary(document);
  QVS_List& factory_list = detail::DocumentAccess::FactoryList(document);
  const unsigned keys = factory_list.entries();
  blocks->reserve(keys);
  constexpr unsigned kAheadKeys = 8;
  QVS_List_Iterator walk(factory_list);
  for (unsigned i = 0; QVS_Obj* key = walk(); ++i) {
    // The lookup hashes the key's name and cell name.
    if (i + kAheadKeys < keys) {
      FieldLines::Get().Factory(static_cast<const QV_MapFPart*>(factory_list.at(i + kAheadKeys)));
    }
    if (QVS_Obj* parts = dictionary.findValue(key)) {
      blocks->push_back(Block{static_cast<QV_MapFPart*>(key), static_cast<QV_MapLibList*>(parts)});
    }
  }
}

bool MeasureBlocks(const std::vector<Block>& blocks, unsigned int version, bool strict,
                   Reading reading, std::size_t* size, std::string* reason) {
  TextMeasure measure(strict);
  if (!FormatBlocks(measure, version, blocks, Walk::kLeavingIterators, reading)) {
    if (reason != nullptr) *reason = std::move(measure.problem());
    return false;
  }
  *size = measure.size();
  return true;
}

bool MeasureText(VAREZ& document, unsigned int version, bool strict, Reading reading,
                 std::vector<Block>* blocks, std::size_t* size, std::string* reason) {
  CollectBlocks(document, blocks);
  return MeasureBlocks(*blocks, version, strict, reading, size, reason);
}

// The second pass: the text itself, appended to `text` in room of exactly
// the measured size, so that it is held once and never copied while it
// grows. False, with `text` as it was, when a record answered differently
// the second time.
bool FillText(const std::vector<Block>& blocks, unsigned int version, std::size_t size, Walk walk,
              Reading reading, std::string& text) {
  const std::size_t start = text.size();
  text.resize(start + size);
  TextFill fill(text.data() + start, size);
  if (!FormatBlocks(fill, version, blocks, walk, reading) || !fill.Complete()) {
    text.resize(start);
    return false;
  }
  return true;
}

constexpr const char* kChangedRecords = "a record's values changed while the text was made";

// How long the text of a Write over a file is likely to be: about as long as
// the file, since it is mostly the same document written again (its version
// may take one digit more; a container is at most 72 bytes longer than its
// text). Zero when no regular file is there, or it cannot be looked at.
std::size_t SizeOfFileReplaced(const std::string& target) {
  platform::Env& env = platform::CurrentEnv();
  platform::FileError ignored;
  std::string file;
  platform::FileInfo info;
  if (!env.ResolveWriteTarget(target, &file, &ignored) || !env.GetInfo(file, &info, &ignored) ||
      info.type != platform::FileType::kRegular) {
    return 0;
  }
  constexpr std::uint64_t kLargest = std::numeric_limits<std::size_t>::max() / 2;
  return info.size < kLargest ? static_cast<std::size_t>(info.size) : 0;
}

// Room beyond the replaced file's size: version digits, and a margin.
constexpr std::size_t kRoomBeyondTheFile = 64;
// Room left over beyond this share of the text goes back once it is made.
constexpr std::size_t kSpareShare = 4;

// The whole text in one pass over the records, in room of `room` bytes taken
// first, moving no list iterator: for a Write over a file, whose size says
// about how long the text will be, so that the records are read once instead
// of measured first and read again. Only the direct path is taken, which
// refuses nothing: every value it takes is plain. False, with *text as it
// was, when the text outgrows the room, a block needs the getters' path (a
// double quote, a control byte, a record or list of a derived class), or the
// room cannot be had: the text is then measured first.
bool MakeTextInOnePass(const std::vector<Block>& blocks, unsigned int version, std::size_t room,
                       std::string* text) {
  std::string made;
  try {
    made.reserve(room);
  } catch (const std::bad_alloc&) {
    return false;
  }
  platform::AdviseWrittenWhole(made.data(), made.capacity());
  TextFill fill(made);
  if (!FormatBlocks(fill, version, blocks, Walk::kLeavingIterators, Reading::kDirectOnly) ||
      fill.Overflowed()) {
    return false;
  }
  made.resize(fill.Used());
  // A file much longer than the document is now leaves much room unused.
  if (made.capacity() - made.size() > made.size() / kSpareShare + kRoomBeyondTheFile) {
    made.shrink_to_fit();
  }
  *text = std::move(made);
  return true;
}

// Where a text made through the lists' own iterators leaves them: each after
// its last part. The one-pass text was made without moving them (before the
// file was open), of lists of the library's own class only.
void LeaveIteratorsAtTheirEnd(const std::vector<Block>& blocks) {
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i + kAhead < blocks.size()) __builtin_prefetch(blocks[i + kAhead].parts);
    QV_MapLibList& parts = *blocks[i].parts;
    parts.ResetIter();
    while (parts.Iter() != nullptr) {
    }
  }
}

}  // namespace

bool FormatMappingText(VAREZ& document, unsigned int version, std::string& text,
                       std::string* reason, RecordReading reading) {
  std::vector<Block> blocks;
  std::size_t size = 0;
  if (!MeasureText(document, version, false, ReadingFor(reading), &blocks, &size, reason)) {
    return false;
  }
  if (FillText(blocks, version, size, Walk::kLeavingIterators, ReadingFor(reading), text)) {
    return true;
  }
  if (reason != nullptr) *reason = kChangedRecords;
  return false;
}

}  // namespace varez::mapfile

namespace {

// Hands the whole text to the stream's buffer at once, without a copy; the
// buffer's write position ends up behind it.
void PutText(roz_oefstream& stream, std::string text) {
  // Storage left over from growing the text stays with it through the
  // write-out; the encrypted write-out needs no buffer of its own beside it,
  // so that stays within the text and its cipher text without a copy here.
  roz_encryptbuf* buffer = stream.rdbuf();
  buffer->str(std::move(text));
  buffer->pubseekoff(0, std::ios_base::end, std::ios_base::out);
}

}  // namespace

namespace varez::mapfile {

namespace {

// WriteDocument, letting std::bad_alloc through. All the memory it needs on
// the way to success is taken before the file is opened; after the open only
// the reports of failures ask for more.
bool WriteDocumentOrThrow(VAREZ& document, const char* path, bool keep_backup, bool encrypted,
                          WriteOutcome* outcome) {
  unsigned int& version = detail::DocumentAccess::Version(document);
  std::string target = path != nullptr ? path : "";
  std::vector<Block> blocks;
  CollectBlocks(document, &blocks);
  // Over a file, the text is made whole in one pass before any file is
  // touched. Otherwise it is measured first, so that a document that the
  // format cannot carry is refused before any file is touched, and made once
  // the file is open, through the lists' iterators, which stay where they
  // are until then.
  std::string text;
  bool made = false;
  if (const std::size_t replaced = SizeOfFileReplaced(target); replaced > 0) {
    made = MakeTextInOnePass(blocks, version + 1, replaced + kRoomBeyondTheFile, &text);
  }
  std::size_t size = 0;
  if (!made) {
    std::string problem;
    if (!MeasureBlocks(blocks, version + 1, encrypted, Reading::kDirect, &size, &problem)) {
      outcome->Fail(WriteStep::kValue, std::string(), std::move(problem));
      return false;
    }
  }

  const std::string backup_name = detail::DocumentAccess::CreateBackupPath(document, target.data());
  BackupOutcome backup = BackUp(target, backup_name);
  outcome->backup_failure = std::move(backup.failure);
  if (backup.made) outcome->backup_path = backup.path;

  // The text's room is taken before the file is opened: out of memory then
  // leaves the file untouched (and once it is open, nothing below needs
  // memory until the text is in place).
  if (!made) {
    text.reserve(size);
    // Tens of megabytes of new memory, written once from front to back.
    platform::AdviseWrittenWhole(text.data(), text.capacity());
  }
  roz_oefstream stream;
  const EQV_File_RetVal opened = QV_OpenFile(target.data(), EQV_OpenFile_Write, stream, encrypted);
  if (opened != EQV_File_Success) {
    outcome->FailFile(opened, detail::BufferAccess::LastError(*stream.rdbuf()));
    // A backup just made stays, apart from the file it backs up.
    if (backup.made) SeparateBackup(target, backup.path);
    return false;
  }
  // Should anything below throw after all, the stream closes without its
  // text reaching the file: a stream destroyed on the way out would write it.
  struct DiscardUnlessClosed {
    roz_oefstream& stream;
    ~DiscardUnlessClosed() {
      if (stream.rdbuf()->is_open) stream.rdbuf()->mode = std::ios_base::in;
    }
  } discard{stream};
  ++version;
  if (made) {
    LeaveIteratorsAtTheirEnd(blocks);
  } else if (!FillText(blocks, version, size, Walk::kThroughIterators, Reading::kDirect, text)) {
    // Nothing is written: the stream closes without its text reaching the
    // file, which stays as it was.
    stream.rdbuf()->mode = std::ios_base::in;
    QV_CloseFile(stream);
    outcome->Fail(WriteStep::kValue, std::string(), kChangedRecords);
    if (backup.made) SeparateBackup(target, backup.path);
    return false;
  }
  std::vector<Block>().swap(blocks);
  PutText(stream, std::move(text));
  const EQV_File_RetVal closed = QV_CloseFile(stream);
  if (closed != EQV_File_Success) {
    outcome->FailFile(closed, detail::BufferAccess::LastError(*stream.rdbuf()));
    if (backup.made) SeparateBackup(target, backup.path);
    return false;
  }
  outcome->written = true;

  // The backup goes only once the new text is safely on the disk, and only
  // when this call made it.
  if (backup.made && !keep_backup && QV_DeleteFile(backup.path.data()) == EQV_File_Success) {
    outcome->backup_path.clear();
  }
  return true;
}

}  // namespace

bool WriteDocument(VAREZ& document, const char* path, bool keep_backup, bool encrypted,
                   WriteOutcome* outcome) {
  WriteOutcome ignored;
  if (outcome == nullptr) outcome = &ignored;
  *outcome = WriteOutcome();
  try {
    return WriteDocumentOrThrow(document, path, keep_backup, encrypted, outcome);
  } catch (const std::bad_alloc&) {
    // Out of memory before the file was opened, or while a failure was being
    // reported: the file keeps its previous text.
    outcome->written = false;
    outcome->step = WriteStep::kTempFile;
    try {
      outcome->reason = "out of memory";
    } catch (const std::bad_alloc&) {
    }
    return false;
  }
}

}  // namespace varez::mapfile

bool VAREZ::Write(char* path, bool keepBackup, bool encrypted) {
  return varez::mapfile::WriteDocument(*this, path, keepBackup, encrypted, nullptr);
}
