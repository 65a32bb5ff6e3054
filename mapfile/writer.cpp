// VAREZ::Write: the document formatted as mapping text, a backup of the file
// at the path, then the text in its place.
#include "mapfile/writer.h"

#include <array>
#include <charconv>
#include <cstring>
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
#include "platform/memory.h"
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

// How a value goes into the text: in plain quotes; as QV_addQuotes gives it,
// when it holds a double quote (whose quoting is that function's rule); or
// not at all, when it holds a control byte but tab: a line break would split
// its record, and other control bytes are no text (an encrypted file holding
// one could not be told from noise when read).
enum class Shape { kPlain, kQuoted, kUnwritable };

// The shape of a value when every control byte but tab is refused: for text
// that is to be encrypted, which reads back only when it holds none.
Shape StrictShapeOf(const char* value, std::size_t* length) {
  // A plain value stops at its end, a double quote or a control byte but tab.
  const std::size_t plain = PlainValueLength(value);
  *length = plain;
  if (value[plain] == '\0') return Shape::kPlain;
  if (value[plain] != format::kQuote ||
      FindUnwritableByte(value + plain) != std::string_view::npos) {
    return Shape::kUnwritable;
  }
  return Shape::kQuoted;
}

// The shape of a value when only line breaks are refused (which would split
// its record): for plain text, which carries any other byte as it is.
Shape ShapeOf(const char* value, std::size_t* length) {
  const std::size_t plain = std::strcspn(value, "\r\n\"");
  *length = plain;
  if (value[plain] == '\0') return Shape::kPlain;
  if (std::strpbrk(value + plain, "\r\n") != nullptr) return Shape::kUnwritable;
  return Shape::kQuoted;
}

// The first pass: how long the text will be, and what a value that cannot
// be written holds.
class TextMeasure {
 public:
  // With `strict`, every control byte but tab is refused, else line breaks.
  explicit TextMeasure(bool strict) : strict_(strict) {}

  void Put(std::string_view text) { size_ += text.size(); }
  void Put(char) { ++size_; }
  bool Quoted(const char* value, const char* field) {
    std::size_t length = 0;
    switch (strict_ ? StrictShapeOf(value, &length) : ShapeOf(value, &length)) {
      case Shape::kPlain:
        size_ += length + 2;
        return true;
      case Shape::kQuoted:
        size_ += QV_addQuotes(value).size();
        return true;
      case Shape::kUnwritable:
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

  bool strict_;
  std::size_t size_ = 0;
  std::string problem_;
};

// The second pass: the text itself, into room the first pass measured. A
// value that no longer fits (a record whose getters answered differently
// the second time) leaves the text incomplete rather than overrunning it.
class TextFill {
 public:
  TextFill(char* at, std::size_t room) : at_(at), end_(at + room) {}

  void Put(std::string_view text) {
    if (!Fits(text.size())) return;
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void Put(char c) {
    if (Fits(1)) *at_++ = c;
  }
  bool Quoted(const char* value, const char*) {
    std::size_t length = 0;
    switch (ShapeOf(value, &length)) {
      case Shape::kPlain:
        if (Fits(length + 2)) {
          *at_++ = format::kQuote;
          std::memcpy(at_, value, length);
          at_ += length;
          *at_++ = format::kQuote;
        }
        return true;
      case Shape::kQuoted:
        Put(QV_addQuotes(value));
        return true;
      case Shape::kUnwritable:
        break;
    }
    return false;
  }
  void Within(QV_MapLibPart&) {}
  void Within(const QV_MapFPart&) {}
  // Every byte measured was written, and no more.
  bool Complete() const { return !overflow_ && at_ == end_; }

 private:
  bool Fits(std::size_t size) {
    if (size <= static_cast<std::size_t>(end_ - at_)) return true;
    overflow_ = true;
    return false;
  }

  char* at_;
  char* end_;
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

void TextMeasure::Refuse(const char* value, const char* field) {
  const std::size_t bad = FindUnwritableByte(value);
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
bool FormatBlocks(Out& out, unsigned int version, const std::vector<Block>& blocks, Walk walk) {
  Version(out, version);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    AskAhead(blocks, i);
    if (!FormatFactoryPart(out, *blocks[i].factory, *blocks[i].parts, walk)) {
      out.Within(*blocks[i].factory);
      return false;
    }
  }
  return true;
}

// The blocks of the text, in order, and its length: the first pass, which
// refuses a value the text cannot carry (with the reason in *reason) and
// moves no list iterator. With `strict` (text to be encrypted), a value with
// any control byte but tab is refused; otherwise one with a line break. Keys of the list that the
// dictionary does not map are not written; each is looked up once, for both passes.
bool MeasureText(VAREZ& document, unsigned int version, bool strict, std::vector<Block>* blocks,
                 std::size_t* size, std::string* reason) {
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
  TextMeasure measure(strict);
  if (!FormatBlocks(measure, version, *blocks, Walk::kLeavingIterators)) {
    if (reason != nullptr) *reason = std::move(measure.problem());
    return false;
  }
  *size = measure.size();
  return true;
}

// The second pass: the text itself, appended to `text` in room of exactly
// the measured size, so that it is held once and never copied while it
// grows. False, with `text` as it was, when a record answered differently
// the second time.
bool FillText(const std::vector<Block>& blocks, unsigned int version, std::size_t size, Walk walk,
              std::string& text) {
  const std::size_t start = text.size();
  text.resize(start + size);
  TextFill fill(text.data() + start, size);
  if (!FormatBlocks(fill, version, blocks, walk) || !fill.Complete()) {
    text.resize(start);
    return false;
  }
  return true;
}

constexpr const char* kChangedRecords = "a record's values changed while the text was made";

}  // namespace

bool FormatMappingText(VAREZ& document, unsigned int version, std::string& text,
                       std::string* reason) {
  std::vector<Block> blocks;
  std::size_t size = 0;
  if (!MeasureText(document, version, false, &blocks, &size, reason)) return false;
  if (FillText(blocks, version, size, Walk::kLeavingIterators, text)) return true;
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
  // The text is measured first: a document that the format cannot carry is
  // refused before any file is touched. It is made once the file is open,
  // through the lists' iterators, which stay where they are until then.
  std::vector<Block> blocks;
  std::size_t size = 0;
  std::string problem;
  if (!MeasureText(document, version + 1, encrypted, &blocks, &size, &problem)) {
    outcome->Fail(WriteStep::kValue, std::string(), std::move(problem));
    return false;
  }

  std::string target = path != nullptr ? path : "";
  const std::string backup_name = detail::DocumentAccess::CreateBackupPath(document, target.data());
  BackupOutcome backup = BackUp(target, backup_name);
  outcome->backup_failure = std::move(backup.failure);
  if (backup.made) outcome->backup_path = backup.path;

  // The text's room is taken before the file is opened: out of memory then
  // leaves the file untouched (and once it is open, nothing below needs
  // memory until the text is in place).
  std::string text;
  text.reserve(size);
  // Tens of megabytes of new memory, written once from front to back.
  platform::AdviseWrittenWhole(text.data(), text.capacity());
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
  if (!FillText(blocks, version, size, Walk::kThroughIterators, text)) {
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
