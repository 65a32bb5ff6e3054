// VAREZ::Write: the document formatted as mapping text, a backup of the file
// at the path, then the text in its place.
#include "mapfile/writer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "mapfile/backup.h"
#include "mapfile/document_access.h"
#include "mapfile/format.h"
#include "mapfile/messages.h"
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

Shape ShapeOf(const char* value, std::size_t* length) {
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

// The first pass: how long the text will be, and what a value that cannot
// be written holds.
class TextMeasure {
 public:
  void Put(std::string_view text) { size_ += text.size(); }
  void Put(char) { ++size_; }
  bool Quoted(const char* value, const char* field) {
    std::size_t length = 0;
    switch (ShapeOf(value, &length)) {
      case Shape::kPlain:
        size_ += length + 2;
        return true;
      case Shape::kQuoted:
        size_ += QV_addQuotes(value).size();
        return true;
      case Shape::kUnwritable:
        break;
    }
    const std::size_t bad = FindUnwritableByte(value);
    problem_ = std::string("the ") + field + " " + Shown(value) + " holds " +
               NameOfByte(static_cast<unsigned char>(value[bad])) +
               ", which a mapping file cannot carry";
    return false;
  }
  // Names the record a refused value belongs to, in front of the problem.
  void Within(const std::string& record) { problem_ = record + ": " + problem_; }
  std::size_t size() const { return size_; }
  std::string& problem() { return problem_; }

 private:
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
  void Within(const std::string&) {}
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

// The library parts of `parts`, in list order. A list of the library's own
// class is walked without its list iterator, which stays where it was until
// the file is open; a list of a derived class is walked through its own
// ResetIter and Iter.
template <typename Visit>
bool ForEachLibraryPart(QV_MapLibList& parts, Visit visit) {
  if (typeid(parts) == typeid(QV_MapLibList)) {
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
bool FormatFactoryPart(Out& out, QV_MapFPart& factory, QV_MapLibList& parts) {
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

  const bool formatted = ForEachLibraryPart(parts, [&out](QV_MapLibPart& part) {
    if (FormatLibraryPart(out, part)) return true;
    out.Within("library part " + Shown(NameOf(part)));
    return false;
  });
  if (!formatted) return false;
  out.Put(format::kLineEnd);
  return true;
}

// "factory part "NAME"" and its cell, as a message names it.
std::string FactoryPartName(const QV_MapFPart& factory) {
  char cell[QV_MAP_NAME_SIZE];
  factory.GetCellName(cell);
  std::string text = "factory part " + Shown(NameOf(factory));
  if (cell[0] != '\0') text += " (cell " + Shown(cell) + ")";
  return text;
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
bool FormatBlocks(Out& out, unsigned int version, const std::vector<Block>& blocks) {
  Version(out, version);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    AskAhead(blocks, i);
    if (!FormatFactoryPart(out, *blocks[i].factory, *blocks[i].parts)) {
      out.Within(FactoryPartName(*blocks[i].factory));
      return false;
    }
  }
  return true;
}

}  // namespace

bool FormatMappingText(VAREZ& document, unsigned int version, std::string& text,
                       std::string* reason, std::vector<QV_MapLibList*>* written) {
  // Keys of the list that the dictionary does not map are not written; each
  // is looked up once, for both passes.
  std::vector<Block> blocks;
  QVS_Dictionary& dictionary = detail::DocumentAccess::Dictionary(document);
  QVS_List& factory_list = detail::DocumentAccess::FactoryList(document);
  const unsigned keys = factory_list.entries();
  blocks.reserve(keys);
  constexpr unsigned kAheadKeys = 8;
  QVS_List_Iterator walk(factory_list);
  for (unsigned i = 0; QVS_Obj* key = walk(); ++i) {
    // The lookup hashes the key's name and cell name.
    if (i + kAheadKeys < keys) {
      FieldLines::Get().Factory(static_cast<const QV_MapFPart*>(factory_list.at(i + kAheadKeys)));
    }
    if (QVS_Obj* parts = dictionary.findValue(key)) {
      blocks.push_back(Block{static_cast<QV_MapFPart*>(key), static_cast<QV_MapLibList*>(parts)});
    }
  }

  if (written != nullptr) {
    written->reserve(blocks.size());
    for (const Block& block : blocks) written->push_back(block.parts);
  }

  // The text is measured first and made in room of exactly its size: it is
  // held once, never copied while it grows.
  TextMeasure measure;
  if (!FormatBlocks(measure, version, blocks)) {
    if (reason != nullptr) *reason = std::move(measure.problem());
    return false;
  }
  const std::size_t start = text.size();
  text.resize(start + measure.size());
  TextFill fill(text.data() + start, measure.size());
  if (!FormatBlocks(fill, version, blocks) || !fill.Complete()) {
    text.resize(start);
    if (reason != nullptr) *reason = "a record's values changed while the text was made";
    return false;
  }
  return true;
}

void MoveListIteratorsToEnd(const std::vector<QV_MapLibList*>& lists) {
  for (QV_MapLibList* parts : lists) {
    parts->ResetIter();
    while (parts->Iter() != nullptr) {
    }
  }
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

bool WriteDocument(VAREZ& document, const char* path, bool keep_backup, bool encrypted,
                   WriteOutcome* outcome) {
  WriteOutcome ignored;
  if (outcome == nullptr) outcome = &ignored;
  *outcome = WriteOutcome();
  unsigned int& version = detail::DocumentAccess::Version(document);
  // The text is made first: a document that the format cannot carry is
  // refused before any file is touched, and the lists' iterators stay where
  // they are until the file is open.
  std::string text;
  std::string problem;
  std::vector<QV_MapLibList*> lists;
  if (!FormatMappingText(document, version + 1, text, &problem, &lists)) {
    outcome->Fail(WriteStep::kValue, std::string(), std::move(problem));
    return false;
  }

  std::string target = path != nullptr ? path : "";
  const std::string backup_name = detail::DocumentAccess::CreateBackupPath(document, target.data());
  BackupOutcome backup = BackUp(target, backup_name);
  outcome->backup_failure = std::move(backup.failure);
  if (backup.made) outcome->backup_path = backup.path;

  roz_oefstream stream;
  const EQV_File_RetVal opened = QV_OpenFile(target.data(), EQV_OpenFile_Write, stream, encrypted);
  if (opened != EQV_File_Success) {
    outcome->FailFile(opened, detail::BufferAccess::LastError(*stream.rdbuf()));
    // A backup just made stays, apart from the file it backs up.
    if (backup.made) SeparateBackup(target, backup.path);
    return false;
  }
  ++version;
  MoveListIteratorsToEnd(lists);
  std::vector<QV_MapLibList*>().swap(lists);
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

}  // namespace varez::mapfile

bool VAREZ::Write(char* path, bool keepBackup, bool encrypted) {
  return varez::mapfile::WriteDocument(*this, path, keepBackup, encrypted, nullptr);
}
