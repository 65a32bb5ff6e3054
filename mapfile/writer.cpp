// VAREZ::Write: the document formatted as mapping text, a backup of the file
// at the path, then the text in its place.
#include "mapfile/writer.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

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

class TextFormatter {
 public:
  explicit TextFormatter(std::string& text) : text_(text) {}

  void Version(unsigned int version) {
    Tag(format::kVersionTag);
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, version).ptr;
    text_.append(digits, end);
    LineEnd();
    LineEnd();
  }

  // "<tag> <quoted value>" without its line end.
  bool Field(std::string_view tag, const char* value) {
    Tag(tag);
    return Quoted(value);
  }

  // The value in quotes; false when it holds a line break.
  bool Quoted(const char* value) {
    if (std::strpbrk(value, "\r\n") != nullptr) return false;
    text_ += QV_addQuotes(value);
    return true;
  }

  void Flag(bool value) {
    text_ += format::kSeparator;
    text_ += value ? format::kTrue : format::kFalse;
  }

  void NoSeries() {
    text_ += format::kSeparator;
    text_ += format::kQuote;
    text_ += format::kNoSeries;
    text_ += format::kQuote;
  }

  void Separator() { text_ += format::kSeparator; }
  void LineEnd() { text_ += format::kLineEnd; }

 private:
  void Tag(std::string_view tag) {
    text_ += tag;
    text_ += format::kSeparator;
  }

  std::string& text_;
};

// The copying getters always leave a terminated string in their buffer, so
// the buffers need no filling beforehand.
bool FormatLibraryPart(TextFormatter& out, QV_MapLibPart& part) {
  char name[QV_MAP_NAME_SIZE];
  part.GetName(name);
  if (!out.Field(format::kLibraryPartTag, name)) return false;

  char* subseries = part.GetSubSeriesName();
  if (IsEmpty(subseries)) {
    out.NoSeries();
  } else {
    out.Separator();
    if (!out.Quoted(subseries)) return false;
  }
  out.Flag(part.GetSelect());
  out.Flag(part.GetIsUser());
  out.Flag(part.GetIsObsolite());
  out.LineEnd();

  char* generic_path = part.GetGenericPath();
  if (!IsEmpty(generic_path)) {
    if (!out.Field(format::kGenericPathTag, generic_path)) return false;
    out.LineEnd();
  }
  char path[QV_MAP_PATH_SIZE];
  part.GetPath(path);
  if (!IsEmpty(path)) {
    if (!out.Field(format::kLibraryPathTag, path)) return false;
    out.LineEnd();
  }
  char* vendor_code = part.GetVendorCode();
  if (!IsEmpty(vendor_code)) {
    if (!out.Field(format::kVendorCodeTag, vendor_code)) return false;
    out.LineEnd();
  }
  return true;
}

bool FormatFactoryPart(TextFormatter& out, QV_MapFPart& factory, QV_MapLibList& parts) {
  char name[QV_MAP_NAME_SIZE];
  factory.GetName(name);
  if (!out.Field(format::kFactoryNameTag, name)) return false;
  // Only an empty hint is written: as the blank that ends the record.
  if (IsEmpty(factory.GetHint())) out.Separator();
  out.LineEnd();

  char path[QV_MAP_PATH_SIZE];
  factory.GetPath(path);
  if (!out.Field(format::kFactoryPathTag, path)) return false;
  out.LineEnd();

  char cell_name[QV_MAP_NAME_SIZE];
  factory.GetCellName(cell_name);
  if (!IsEmpty(cell_name)) {
    if (!out.Field(format::kCellNameTag, cell_name)) return false;
    out.LineEnd();
  }

  parts.ResetIter();
  while (QV_MapLibPart* part = parts.Iter()) {
    if (!FormatLibraryPart(out, *part)) return false;
  }
  out.LineEnd();
  return true;
}

}  // namespace

bool FormatMappingText(VAREZ& document, unsigned int version, std::string& text) {
  TextFormatter out(text);
  out.Version(version);

  QVS_Dictionary& dictionary = detail::DocumentAccess::Dictionary(document);
  QVS_List_Iterator walk(detail::DocumentAccess::FactoryList(document));
  while (QVS_Obj* key = walk()) {
    // Keys of the list that the dictionary does not map are not written.
    QVS_Obj* parts = dictionary.findValue(key);
    if (!parts) continue;
    if (!FormatFactoryPart(out, *static_cast<QV_MapFPart*>(key),
                           *static_cast<QV_MapLibList*>(parts))) {
      return false;
    }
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
    return false;  // a backup just made stays
  }
  ++m_version;
  PutText(stream, std::move(text));
  const bool written = QV_CloseFile(stream) == EQV_File_Success;

  // The backup goes only once the new text is safely on the disk, and only
  // when this call made it.
  if (written && backed_up && !keepBackup) QV_DeleteFile(backup_path.data());
  return written;
}
