// VAREZ::Write: the document formatted as mapping text, a backup of the file
// at the path, then the text in its place.
#include "mapfile/writer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mapfile/backup.h"
#include "mapfile/document_access.h"
#include "mapfile/format.h"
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
// not at all, when it holds a line break, which would split its record.
enum class Shape { kPlain, kQuoted, kLineBreak };

Shape ShapeOf(const char* value, std::size_t* length) {
  const std::size_t plain = std::strcspn(value, "\r\n\"");
  *length = plain;
  if (value[plain] == '\0') return Shape::kPlain;
  if (std::strpbrk(value + plain, "\r\n") != nullptr) return Shape::kLineBreak;
  return Shape::kQuoted;
}

// The first pass: how long the text will be.
class TextMeasure {
 public:
  void Put(std::string_view text) { size_ += text.size(); }
  void Put(char) { ++size_; }
  bool Quoted(const char* value) {
    std::size_t length = 0;
    switch (ShapeOf(value, &length)) {
      case Shape::kPlain:
        size_ += length + 2;
        return true;
      case Shape::kQuoted:
        size_ += QV_addQuotes(value).size();
        return true;
      case Shape::kLineBreak:
        break;
    }
    return false;
  }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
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
  bool Quoted(const char* value) {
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
      case Shape::kLineBreak:
        break;
    }
    return false;
  }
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

// "<tag> <quoted value>" without its line end; false when the value holds a
// line break.
template <class Out>
bool Field(Out& out, std::string_view tag, const char* value) {
  out.Put(tag);
  out.Put(format::kSeparator);
  return out.Quoted(value);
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
  if (!Field(out, format::kLibraryPartTag, name)) return false;

  out.Put(format::kSeparator);
  char* subseries = part.GetSubSeriesName();
  if (IsEmpty(subseries)) {
    out.Put(format::kQuote);
    out.Put(format::kNoSeries);
    out.Put(format::kQuote);
  } else if (!out.Quoted(subseries)) {
    return false;
  }
  Flag(out, part.GetSelect());
  Flag(out, part.GetIsUser());
  Flag(out, part.GetIsObsolite());
  out.Put(format::kLineEnd);

  char* generic_path = part.GetGenericPath();
  if (!IsEmpty(generic_path)) {
    if (!Field(out, format::kGenericPathTag, generic_path)) return false;
    out.Put(format::kLineEnd);
  }
  char path[QV_MAP_PATH_SIZE];
  part.GetPath(path);
  if (!IsEmpty(path)) {
    if (!Field(out, format::kLibraryPathTag, path)) return false;
    out.Put(format::kLineEnd);
  }
  char* vendor_code = part.GetVendorCode();
  if (!IsEmpty(vendor_code)) {
    if (!Field(out, format::kVendorCodeTag, vendor_code)) return false;
    out.Put(format::kLineEnd);
  }
  return true;
}

template <class Out>
bool FormatFactoryPart(Out& out, QV_MapFPart& factory, QV_MapLibList& parts) {
  char name[QV_MAP_NAME_SIZE];
  factory.GetName(name);
  if (!Field(out, format::kFactoryNameTag, name)) return false;
  // Only an empty hint is written: as the blank that ends the record.
  if (IsEmpty(factory.GetHint())) out.Put(format::kSeparator);
  out.Put(format::kLineEnd);

  char path[QV_MAP_PATH_SIZE];
  factory.GetPath(path);
  if (!Field(out, format::kFactoryPathTag, path)) return false;
  out.Put(format::kLineEnd);

  char cell_name[QV_MAP_NAME_SIZE];
  factory.GetCellName(cell_name);
  if (!IsEmpty(cell_name)) {
    if (!Field(out, format::kCellNameTag, cell_name)) return false;
    out.Put(format::kLineEnd);
  }

  parts.ResetIter();
  while (QV_MapLibPart* part = parts.Iter()) {
    if (!FormatLibraryPart(out, *part)) return false;
  }
  out.Put(format::kLineEnd);
  return true;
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
    if (!FormatFactoryPart(out, *blocks[i].factory, *blocks[i].parts)) return false;
  }
  return true;
}

}  // namespace

bool FormatMappingText(VAREZ& document, unsigned int version, std::string& text) {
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

  // The text is measured first and made in room of exactly its size: it is
  // held once, never copied while it grows.
  TextMeasure measure;
  if (!FormatBlocks(measure, version, blocks)) return false;
  const std::size_t start = text.size();
  text.resize(start + measure.size());
  TextFill fill(text.data() + start, measure.size());
  if (!FormatBlocks(fill, version, blocks) || !fill.Complete()) {
    text.resize(start);
    return false;
  }
  return true;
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

bool VAREZ::Write(char* path, bool keepBackup, bool encrypted) {
  // The text is made first: a document that the format cannot carry is
  // refused before any file is touched.
  std::string text;
  if (!varez::mapfile::FormatMappingText(*this, m_version + 1, text)) {
    return false;
  }

  std::string backup_path = CreateBackupPath(path);
  const bool backed_up = CopyMappingFile(path, backup_path.data());

  roz_oefstream stream;
  if (QV_OpenFile(path, EQV_OpenFile_Write, stream, encrypted) != EQV_File_Success) {
    // A backup just made stays, apart from the file it backs up.
    if (backed_up) varez::mapfile::SeparateBackup(path, backup_path);
    return false;
  }
  ++m_version;
  PutText(stream, std::move(text));
  const bool written = QV_CloseFile(stream) == EQV_File_Success;

  // The backup goes only once the new text is safely on the disk, and only
  // when this call made it.
  if (backed_up) {
    if (!written) {
      varez::mapfile::SeparateBackup(path, backup_path);
    } else if (!keepBackup) {
      QV_DeleteFile(backup_path.data());
    }
  }
  return written;
}
