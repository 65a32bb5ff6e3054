// The mapping file reader (VAREZ::Read and the reading functions of
// varez/diagnostics.h): turns mapping text into factory parts, library
// lists and library parts in a document, one record at a time.
//
// Records only collect pending values until a factory part can be made: the
// first "QVP:" record after an "FPT:" record creates the factory part from
// the pending name, cell name and path. Every record is applied as it is
// read; at the first malformed record the reading stops and what was read
// before stays in the document.
//
// With an account to fill, the reader also tells what it skipped or could
// not take; that work is done only then, so a plain Read pays nothing for
// it.
#include "mapfile/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/no_throw.h"
#include "mapfile/document_access.h"
#include "mapfile/format.h"
#include "mapfile/messages.h"
#include "mapfile/path_delimiters.h"
#include "mapfile/text_scan.h"
#include "mapfile/token_scan.h"
#include "records/record_fields.h"
#include "streams/buffer_access.h"
#include "streams/check_record.h"
#include "varez/diagnostics.h"
#include "varez/document.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"
#include "varez/outside/rirarav.h"
#include "varez/outside/vorridezo.h"
#include "varez/streams.h"

namespace varez::mapfile {
namespace {

// Whether a library list already holds a part of a given name, during one
// read. Short lists are asked directly; a list that grows long gets a set of
// its names, so that a factory part with many library parts does not make
// reading quadratic.
class LibraryNameIndex {
 public:
  // Whether `list` holds a part equal to `part` (same name). `name` is that
  // part's name as the list compares it.
  bool Contains(QV_MapLibList& list, QV_MapLibPart& part, std::string_view name);
  // To be called after each part added to `list` while the index is in use.
  void Added(QV_MapLibList& list, std::string_view name);

 private:
  using NameSet = std::unordered_set<std::string>;

  // Lists shorter than this are walked; a walk of a few parts is cheaper
  // than hashing.
  static constexpr unsigned kIndexFrom = 16;

  NameSet& BuildIndex(QV_MapLibList& list);

  std::unordered_map<const QV_MapLibList*, NameSet> names_;
};

bool LibraryNameIndex::Contains(QV_MapLibList& list, QV_MapLibPart& part, std::string_view name) {
  if (names_.empty() && list.entries() < kIndexFrom) {
    return list.contains(&part) != 0;
  }
  auto found = names_.find(&list);
  if (found != names_.end()) return found->second.count(std::string(name)) != 0;
  if (list.entries() < kIndexFrom) return list.contains(&part) != 0;
  return BuildIndex(list).count(std::string(name)) != 0;
}

void LibraryNameIndex::Added(QV_MapLibList& list, std::string_view name) {
  if (names_.empty()) return;
  auto found = names_.find(&list);
  if (found != names_.end()) found->second.emplace(name);
}

LibraryNameIndex::NameSet& LibraryNameIndex::BuildIndex(QV_MapLibList& list) {
  NameSet& names = names_[&list];
  names.reserve(list.entries() * 2);
  char name[QV_MAP_NAME_SIZE];
  QVS_List_Iterator walk(list);
  while (QVS_Obj* element = walk()) {
    static_cast<QV_MapLibPart*>(element)->GetName(name);
    names.insert(name);
  }
  return names;
}

std::string Quoted(std::string_view tag) {
  std::string text;
  text.reserve(tag.size() + 2);
  text += format::kQuote;
  text += tag;
  text += format::kQuote;
  return text;
}

bool HoldsOnlyBlanks(std::string_view text) {
  return text.find_first_not_of(format::kSeparator) == std::string_view::npos;
}

char kEmptyText[] = "";

// What a skipped line's first word may have been meant as: the tag it
// equals but for case, or the one it misses by one edit (a letter changed,
// added, left out, or two swapped); empty when none.
std::string_view LikelyTag(std::string_view word) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::string_view tag : format::kTags) {
    if (tag.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < tag.size() && same; ++i) same = lower(tag[i]) == lower(word[i]);
    if (same) return tag;
  }
  // Optimal string alignment distance, on words as short as tags.
  if (word.size() > 12) return {};
  for (std::string_view tag : format::kTags) {
    const std::size_t n = word.size(), m = tag.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
      for (std::size_t j = 1; j <= m; ++j) {
        const std::size_t cost = word[i - 1] == tag[j - 1] ? 0 : 1;
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
        if (i > 1 && j > 1 && word[i - 1] == tag[j - 2] && word[i - 2] == tag[j - 1]) {
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
      }
    }
    if (d[n][m] == 1) return tag;
  }
  return {};
}

// The tag that `word` begins with when it is that tag joined to a value.
std::string_view JoinedTag(std::string_view word) {
  for (std::string_view tag : format::kTags) {
    if (word.size() > tag.size() && word.substr(0, tag.size()) == tag) return tag;
  }
  return {};
}

class MappingReader {
 public:
  // The document's list and dictionary are expected to be empty: every
  // factory part found is looked up among those this reader created.
  // `account` (may be null) receives what the reading did not take.
  MappingReader(VAREZ& document, ReadAccount* account);
  MappingReader(const MappingReader&) = delete;
  MappingReader& operator=(const MappingReader&) = delete;
  ~MappingReader();

  // Reads the whole text. EQV_RM_Success at its end, EQV_RM_Failure at the
  // first malformed record, whose line and reason go into `report` (when
  // not null).
  EQV_RM_RetVal Read(std::string_view text, ReadReport* report);

 private:
  // Each returns false, with the failure recorded, when the record is
  // malformed.
  bool ApplyRecord(std::string_view tag, std::string_view rest);
  bool OnVersion(std::string_view rest);
  bool OnFactoryName(std::string_view rest);
  bool OnFactoryPath(std::string_view rest);
  bool OnCellName(std::string_view rest);
  bool OnSupportAlternate(std::string_view rest);
  bool OnLibraryPart(std::string_view rest);
  bool OnPartPath(std::string_view tag, std::string_view rest, bool generic);
  bool OnVendorCode(std::string_view rest);

  void CreatePendingFactoryPart();
  // The new current part, made from the values of a "QVP:" record;
  // *kept tells whether it went into the list.
  QV_MapLibPart* AddLibraryPart(std::string_view name, std::string_view subseries, bool select,
                                bool user, bool obsolete, bool* kept);
  // Gives the pending path a text of its own when it lies in unkept_part_,
  // which is about to be freed.
  void KeepPendingPath();

  // Splits `rest` into tokens_; false when it cannot be split.
  bool Split(std::string_view rest) { return tokens_.Split(rest); }
  // A flag token counts as true when it begins with "T"; a flag the record
  // leaves out counts as true as well.
  bool FlagAt(std::size_t index) const;
  // Splits and requires exactly one token.
  bool SplitOne(std::string_view tag, std::string_view rest);
  // Whether `value` fits a record field of `field_size` bytes (terminator
  // included).
  bool Fits(std::string_view tag, std::string_view value, unsigned field_size, const char* field) {
    return value.size() < field_size || TooLong(tag, value, field_size, field);
  }
  bool TooLong(std::string_view tag, std::string_view value, unsigned field_size,
               const char* field);

  bool Fail(DiagnosticKind kind, std::string reason);

  // --- What only an account needs ---
  void Note(DiagnosticKind kind, unsigned line, std::string message, unsigned column = 0) {
    account_->Add(kind, line, column, std::move(message));
  }
  void NoteControlBytes(std::string_view whole_line);
  void NoteSkippedLine(std::string_view tag);
  void NoteVersion(std::string_view rest, unsigned before);
  void NoteEmptyBlock();
  void NoteEnd(std::string_view text, bool complete);
  std::string FactoryName() const;
  void CountSelected(QV_MapLibPart& part);

  VAREZ& document_;
  QVS_Dictionary& dictionary_;
  QVS_List& factory_list_;
  ReadAccount* account_;

  std::string pending_name_;
  std::string pending_cell_;
  // The pending path, shared by "FPH:", "QVP1:" and "QVP2:": the text of
  // an "FPH:" record is held in pending_path_, that of "QVP1:" and "QVP2:"
  // only in the field of the library part it went into.
  std::string pending_path_;
  const char* pending_path_text_ = kEmptyText;
  bool pending_path_in_unkept_ = false;
  bool pending_ = false;

  QV_MapFPart* current_factory_ = nullptr;
  QV_MapLibList* current_list_ = nullptr;
  QV_MapLibPart* current_part_ = nullptr;
  // A part whose name its list already held: it takes the records that
  // follow it, but belongs to no list, so the reader frees it.
  std::unique_ptr<QV_MapLibPart> unkept_part_;

  // One splitter serves every record, so its storage is reused from one
  // record to the next; values are copied from its views once, into the
  // pending strings or straight into the fields of the records made here.
  mapfile::TokenSplit tokens_;
  LibraryNameIndex library_names_;
  DiagnosticKind failure_kind_ = DiagnosticKind::kWrongValueCount;
  std::string reason_;

  // Kept only with an account.
  unsigned line_ = 0;
  unsigned pending_line_ = 0;  // of the pending "FPT:" record
  bool version_seen_ = false;
  unsigned selected_ = 0;  // selected parts in the current list
  std::string first_selected_;
  unsigned first_selected_line_ = 0;
  std::unordered_set<const QV_MapLibList*> several_told_;
};

MappingReader::MappingReader(VAREZ& document, ReadAccount* account)
    : document_(document),
      dictionary_(detail::DocumentAccess::Dictionary(document)),
      factory_list_(detail::DocumentAccess::FactoryList(document)),
      account_(account) {}

MappingReader::~MappingReader() = default;

EQV_RM_RetVal MappingReader::Read(std::string_view text, ReadReport* report) {
  // Editors put a byte order mark before a UTF-8 text; it is no part of the
  // first record.
  text = format::SkipByteOrderMark(text);
  LineCursor lines(text);
  std::string_view line;
  EQV_RM_RetVal result = EQV_RM_Success;
  while (lines.Next(line)) {
    if (account_) {
      line_ = lines.LineNumber();
      NoteControlBytes(lines.WholeLine());
    }
    if (line.empty()) continue;
    const format::RecordText record = format::SplitRecord(line);
    if (!ApplyRecord(record.tag, record.rest)) {
      result = EQV_RM_Failure;
      break;
    }
  }
  if (account_) {
    NoteEnd(text, result == EQV_RM_Success);
    if (result != EQV_RM_Success) Note(failure_kind_, lines.LineNumber(), reason_);
  }
  if (report) {
    report->result = result;
    report->open_result = EQV_File_Success;
    report->line = result == EQV_RM_Success ? 0 : lines.LineNumber();
    report->reason = result == EQV_RM_Success ? std::string() : reason_;
  }
  return result;
}

bool MappingReader::ApplyRecord(std::string_view tag, std::string_view rest) {
  // Tags are told apart by their length first, so that each line costs one
  // or two comparisons.
  switch (tag.size()) {
    case 4:
      if (tag == format::kLibraryPartTag) return OnLibraryPart(rest);
      if (tag == format::kVendorCodeTag) return OnVendorCode(rest);
      if (tag == format::kFactoryNameTag) return OnFactoryName(rest);
      if (tag == format::kFactoryPathTag) return OnFactoryPath(rest);
      if (tag == format::kSupportAlternateTag) return OnSupportAlternate(rest);
      break;
    case 5:
      if (tag == format::kGenericPathTag) return OnPartPath(tag, rest, true);
      if (tag == format::kLibraryPathTag) return OnPartPath(tag, rest, false);
      break;
    case 8:
      if (tag == format::kVersionTag) return OnVersion(rest);
      break;
    case 9:
      if (tag == format::kCellNameTag) return OnCellName(rest);
      break;
    default:
      break;
  }
  static_assert(format::kLibraryPartTag.size() == 4 && format::kVendorCodeTag.size() == 4 &&
                    format::kFactoryNameTag.size() == 4 && format::kFactoryPathTag.size() == 4 &&
                    format::kSupportAlternateTag.size() == 4 &&
                    format::kGenericPathTag.size() == 5 && format::kLibraryPathTag.size() == 5 &&
                    format::kVersionTag.size() == 8 && format::kCellNameTag.size() == 9,
                "every tag is looked for under its length");
  // Not a record of this format: the line is skipped.
  if (account_) NoteSkippedLine(tag);
  return true;
}

bool MappingReader::OnVersion(std::string_view rest) {
  unsigned int& version = detail::DocumentAccess::Version(document_);
  const unsigned int before = version;
  ExtractUnsignedAsStream(rest, version);
  if (account_) NoteVersion(rest, before);
  return true;
}

bool MappingReader::OnFactoryName(std::string_view rest) {
  const std::string_view tag = format::kFactoryNameTag;
  if (!SplitOne(tag, rest)) return false;
  if (!Fits(tag, tokens_[0], QV_MAP_NAME_SIZE, "name")) return false;
  if (account_ && pending_) NoteEmptyBlock();
  pending_name_.assign(tokens_[0]);
  pending_ = true;
  pending_line_ = line_;
  // A block starts without a cell name: one left pending by a block that
  // created no factory part must not name the next block's factory part.
  pending_cell_.clear();
  return true;
}

bool MappingReader::OnFactoryPath(std::string_view rest) {
  const std::string_view tag = format::kFactoryPathTag;
  const bool split = Split(rest);
  if (split && tokens_.count() == 1) {
    if (!Fits(tag, tokens_[0], QV_MAP_PATH_SIZE, "path")) return false;
    pending_path_.assign(tokens_[0]);
    pending_path_text_ = pending_path_.c_str();
    pending_path_in_unkept_ = false;
    return true;
  }
  // An empty path, or one of blanks only, is taken as it stands.
  if (!HoldsOnlyBlanks(rest)) {
    return split ? Fail(DiagnosticKind::kWrongValueCount, Quoted(tag) + " needs exactly one value")
                 : Fail(DiagnosticKind::kUnclosedQuote, Quoted(tag) + " has an unclosed quote");
  }
  if (!Fits(tag, rest, QV_MAP_PATH_SIZE, "path")) return false;
  pending_path_.assign(rest);
  pending_path_text_ = pending_path_.c_str();
  pending_path_in_unkept_ = false;
  return true;
}

bool MappingReader::OnCellName(std::string_view rest) {
  const std::string_view tag = format::kCellNameTag;
  if (!SplitOne(tag, rest)) return false;
  if (!Fits(tag, tokens_[0], QV_MAP_NAME_SIZE, "cell name")) return false;
  pending_cell_.assign(tokens_[0]);
  return true;
}

bool MappingReader::OnSupportAlternate(std::string_view rest) {
  if (!current_factory_) {
    return Fail(DiagnosticKind::kNothingToApply, Quoted(format::kSupportAlternateTag) +
                                                     " before any " +
                                                     Quoted(format::kLibraryPartTag) + " record");
  }
  // One character, white space skipped; none at all means false.
  const std::string_view value = format::SkipSpace(rest);
  current_factory_->SetSupportAlternate(!value.empty() && value[0] == format::kTrue);
  return true;
}

bool MappingReader::OnLibraryPart(std::string_view rest) {
  const std::string_view tag = format::kLibraryPartTag;
  // The factory part is made before its first part's value is looked at,
  // so it stays even when that record turns out malformed.
  if (pending_) {
    CreatePendingFactoryPart();
  } else if (!current_list_) {
    return Fail(DiagnosticKind::kNothingToApply,
                Quoted(tag) + " before any " + Quoted(format::kFactoryNameTag) + " record");
  }
  if (!Split(rest))
    return Fail(DiagnosticKind::kUnclosedQuote, Quoted(tag) + " has an unclosed quote");
  if (tokens_.count() == 0) {
    return Fail(DiagnosticKind::kWrongValueCount, Quoted(tag) + " needs a library part name");
  }
  if (!Fits(tag, tokens_[0], QV_MAP_NAME_SIZE, "name")) return false;
  if (tokens_.count() >= 2 && !Fits(tag, tokens_[1], QV_MAP_NAME_SIZE, "subseries name")) {
    return false;
  }

  bool kept = false;
  QV_MapLibPart* part =
      AddLibraryPart(tokens_[0], tokens_.count() >= 2 ? tokens_[1] : format::kNoSeries, FlagAt(2),
                     FlagAt(3), FlagAt(4), &kept);
  detail::DocumentAccess::MappingExists(document_) = true;
  if (account_) {
    if (kept) {
      CountSelected(*part);
    } else {
      char name[QV_MAP_NAME_SIZE];
      part->GetName(name);
      Note(DiagnosticKind::kRepeatedLibraryPart, line_,
           "library part " + Shown(name) + " is already in the list of factory part " +
               FactoryName() +
               ": this record and the \"QVP1:\", \"QVP2:\" and \"VND:\" records "
               "that follow it change nothing");
    }
  }
  return true;
}

bool MappingReader::OnPartPath(std::string_view tag, std::string_view rest, bool generic) {
  if (!SplitOne(tag, rest)) return false;
  if (!Fits(tag, tokens_[0], QV_MAP_PATH_SIZE, generic ? "generic path" : "path")) {
    return false;
  }
  if (!current_part_) {
    return Fail(DiagnosticKind::kNothingToApply,
                Quoted(tag) + " before any " + Quoted(format::kLibraryPartTag) + " record");
  }
  // The path goes straight into its field with the platform's delimiters
  // (the reader made the part), and stays there as the pending path.
  char* field = generic ? records::RecordFields::GenericPath(*current_part_)
                        : records::RecordFields::Path(*current_part_);
  mapfile::CopyWithNativeDelimiters(tokens_[0], field);
  pending_path_text_ = field;
  pending_path_in_unkept_ = current_part_ == unkept_part_.get();
  return true;
}

bool MappingReader::OnVendorCode(std::string_view rest) {
  const std::string_view tag = format::kVendorCodeTag;
  if (!SplitOne(tag, rest)) return false;
  if (!Fits(tag, tokens_[0], QV_MAP_NAME_SIZE, "vendor code")) return false;
  if (!current_part_) {
    return Fail(DiagnosticKind::kNothingToApply,
                Quoted(tag) + " before any " + Quoted(format::kLibraryPartTag) + " record");
  }
  records::StoreText(records::RecordFields::VendorCode(*current_part_), tokens_[0]);
  return true;
}

void MappingReader::CreatePendingFactoryPart() {
  // The factory part is made whole before it enters the document, and it
  // enters the list and the dictionary together or not at all: a read that
  // runs out of memory here leaves no half-filed factory part.
  auto made =
      std::make_unique<QV_MapFPart>(pending_name_.data(), pending_cell_.data(), kEmptyText, false);
  made->QV_MapFPart::SetPath(const_cast<char*>(pending_path_text_));

  // A factory part named by an earlier block shares that block's list. The
  // dictionary holds the same identities as the list during a read; it
  // refuses an equal key, which tells a repeated block in one lookup.
  auto fresh = std::make_unique<QV_MapLibList>();
  factory_list_.insert(made.get());
  bool repeated = false;
  try {
    repeated = !dictionary_.insertKeyAndValue(made.get(), fresh.get());
  } catch (...) {
    factory_list_.removeReference(made.get());
    throw;
  }
  QV_MapFPart* factory = made.release();
  pending_cell_.clear();
  if (repeated) {
    current_list_ = static_cast<QV_MapLibList*>(dictionary_.findValue(factory));
  } else {
    current_list_ = fresh.release();
  }

  pending_ = false;
  current_factory_ = factory;
  if (!account_) return;
  selected_ = 0;
  first_selected_.clear();
  first_selected_line_ = 0;
  if (!repeated) return;
  Note(DiagnosticKind::kRepeatedFactoryPart, pending_line_,
       "factory part " + FactoryName() +
           " is named again: its library parts join those of its first block");
  // The selected parts of the earlier blocks count on.
  QVS_List_Iterator walk(*current_list_);
  while (QVS_Obj* element = walk()) {
    auto* part = static_cast<QV_MapLibPart*>(element);
    if (!part->GetSelect()) continue;
    if (selected_++ == 0) {
      char name[QV_MAP_NAME_SIZE];
      part->GetName(name);
      first_selected_ = name;
    }
  }
}

QV_MapLibPart* MappingReader::AddLibraryPart(std::string_view name, std::string_view subseries,
                                             bool select, bool user, bool obsolete, bool* kept) {
  // Made plain, then its fields written directly, which leaves it as making
  // it with these values and setting each value after would.
  auto part =
      std::make_unique<QV_MapLibPart>(kEmptyText, kEmptyText, select, kEmptyText, user, obsolete);
  records::StoreText(records::RecordFields::Name(*part), name);
  records::StoreText(records::RecordFields::SubSeriesName(*part), subseries);
  KeepPendingPath();
  if (library_names_.Contains(*current_list_, *part, name)) {
    // The part already in the list keeps its values; this one only absorbs
    // the records that belong to it.
    unkept_part_ = std::move(part);
    current_part_ = unkept_part_.get();
    *kept = false;
    return current_part_;
  }
  current_list_->Insert(part.get());
  // The list holds the part from here on.
  current_part_ = part.release();
  unkept_part_.reset();
  *kept = true;
  library_names_.Added(*current_list_, name);
  return current_part_;
}

void MappingReader::KeepPendingPath() {
  if (!pending_path_in_unkept_) return;
  pending_path_.assign(pending_path_text_);
  pending_path_text_ = pending_path_.c_str();
  pending_path_in_unkept_ = false;
}

bool MappingReader::FlagAt(std::size_t index) const {
  if (index >= tokens_.count()) return true;
  return !tokens_[index].empty() && tokens_[index][0] == format::kTrue;
}

bool MappingReader::SplitOne(std::string_view tag, std::string_view rest) {
  if (!Split(rest))
    return Fail(DiagnosticKind::kUnclosedQuote, Quoted(tag) + " has an unclosed quote");
  if (tokens_.count() != 1) {
    return Fail(DiagnosticKind::kWrongValueCount, Quoted(tag) + " needs exactly one value");
  }
  return true;
}

bool MappingReader::TooLong(std::string_view tag, std::string_view value, unsigned field_size,
                            const char* field) {
  return Fail(DiagnosticKind::kValueTooLong, Quoted(tag) + " value too long for the " + field +
                                                 " field (" + std::to_string(value.size()) +
                                                 " bytes, at most " +
                                                 std::to_string(field_size - 1) + ")");
}

bool MappingReader::Fail(DiagnosticKind kind, std::string reason) {
  failure_kind_ = kind;
  reason_ = std::move(reason);
  return false;
}

// --- What only an account needs ------------------------------------------------

void MappingReader::NoteControlBytes(std::string_view whole_line) {
  for (std::size_t i = 0; i < whole_line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(whole_line[i]);
    if (!format::IsForeignControl(byte)) continue;
    Note(DiagnosticKind::kControlByte, line_,
         byte == 0 ? "holds a zero byte: the rest of the line is ignored"
                   : "holds " + NameOfByte(byte) + ", which mapping text never holds",
         static_cast<unsigned>(i + 1));
    return;  // one per line: a binary file would give thousands
  }
}

void MappingReader::NoteSkippedLine(std::string_view tag) {
  if (tag.empty()) return;  // a line of blanks only: as good as empty
  if (tag == format::kCheckTag) {
    Note(DiagnosticKind::kIntegrityRecord, line_,
         "an integrity record checks nothing here: only the one that ends an encrypted file's "
         "text is checked, when the file is opened (this text is plain, or was decrypted by "
         "another program); the line is skipped");
    return;
  }
  const std::string_view joined = JoinedTag(tag);
  if (!joined.empty()) {
    Note(DiagnosticKind::kJoinedTag, line_,
         Quoted(joined) + " is joined to its value (" + Shown(tag) +
             "): a blank must follow the tag; the line is skipped");
    return;
  }
  std::string message = "unknown tag " + Shown(tag);
  const std::string_view likely = LikelyTag(tag);
  if (!likely.empty()) message += " (did you mean " + Quoted(likely) + "?)";
  Note(DiagnosticKind::kUnknownTag, line_, message + ": the line is skipped");
}

void MappingReader::NoteVersion(std::string_view rest, unsigned before) {
  version_seen_ = true;
  const unsigned version = detail::DocumentAccess::Version(document_);
  std::string_view value = format::SkipSpace(rest);
  while (!value.empty() && format::IsSpace(value.back())) value.remove_suffix(1);
  const std::string read_as = ": read as " + std::to_string(version);
  std::string problem;
  if (value.empty()) {
    problem = " has no number: the version stays " + std::to_string(before);
  } else if (value[0] == '-' || value[0] == '+') {
    problem = " number " + Shown(value) + " has a sign" + read_as;
  } else if (value[0] < '0' || value[0] > '9') {
    problem = " value " + Shown(value) + " is not a number" + read_as;
  } else {
    std::size_t digits = 0;
    std::uint64_t number = 0;
    while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') {
      if (number <= 0xffffffffu) number = number * 10 + static_cast<unsigned>(value[digits] - '0');
      ++digits;
    }
    if (digits < value.size()) {
      problem = " number " + Shown(value) + " has more than digits" + read_as;
    } else if (number > 0xffffffffu) {
      problem = " number " + Shown(value) + " is larger than 4294967295" + read_as;
    } else {
      return;  // a plain number
    }
  }
  Note(DiagnosticKind::kBadVersion, line_, Quoted(format::kVersionTag) + problem);
}

void MappingReader::NoteEmptyBlock() {
  Note(DiagnosticKind::kEmptyBlock, pending_line_,
       "factory part " + Shown(pending_name_) + " has no " + Quoted(format::kLibraryPartTag) +
           " record: the block adds nothing to the document");
}

void MappingReader::NoteEnd(std::string_view text, bool complete) {
  if (!complete) return;
  if (pending_) NoteEmptyBlock();
  if (!version_seen_) {
    Note(DiagnosticKind::kNoVersion, 0,
         text.empty() ? "the text is empty: there is no " + Quoted(format::kVersionTag) + " record"
                      : "there is no " + Quoted(format::kVersionTag) +
                            " record: the document keeps its version (" +
                            std::to_string(detail::DocumentAccess::Version(document_)) + ")");
  }
  // Every written text ends with an empty line (the one after the version
  // record, or after the last block), before the integrity record it may
  // end with: a text that does not may have been cut short.
  text = streams::container::TextBeforeRecord(text);
  if (text.empty()) return;
  if (text.back() == format::kLineEnd) {
    const std::string_view body = text.substr(0, text.size() - 1);
    const std::size_t feed = body.rfind(format::kLineEnd);
    const std::string_view last_line =
        feed == std::string_view::npos ? body : body.substr(feed + 1);
    if (format::SkipSpace(last_line).empty()) return;
  }
  Note(DiagnosticKind::kUnfinishedText, line_,
       "the text does not end with an empty line, as a written mapping file does: it may have "
       "been cut short");
}

std::string MappingReader::FactoryName() const {
  char name[QV_MAP_NAME_SIZE];
  char cell[QV_MAP_NAME_SIZE];
  current_factory_->GetName(name);
  current_factory_->GetCellName(cell);
  std::string text = Shown(name);
  if (cell[0] != '\0') text += " (cell " + Shown(cell) + ")";
  return text;
}

void MappingReader::CountSelected(QV_MapLibPart& part) {
  if (!part.GetSelect()) return;
  char name[QV_MAP_NAME_SIZE];
  part.GetName(name);
  if (++selected_ == 1) {
    first_selected_ = name;
    first_selected_line_ = line_;
    return;
  }
  if (selected_ != 2 || !several_told_.insert(current_list_).second) return;
  std::string first = Shown(first_selected_);
  if (first_selected_line_ != 0) first += " (line " + std::to_string(first_selected_line_) + ")";
  Note(DiagnosticKind::kSeveralSelected, line_,
       "factory part " + FactoryName() + " has more than one library part selected: " + first +
           " and " + Shown(name));
}

// Why a file did not open, for a user, when its opener gave no reason.
std::string OpenFailureReason(EQV_File_RetVal result) {
  switch (result) {
    case EQV_File_Success:
      return std::string();
    case EQV_File_CannotOpen:
      return "cannot open the file";
    case EQV_File_NoKey:
      return "the file is encrypted under a key that is not configured";
    case EQV_File_Damaged:
      return "the encrypted file is damaged: it does not decrypt";
    default:
      return "cannot open the file (error " + std::to_string(static_cast<int>(result)) + ")";
  }
}

// ReadFile once its stream is made, letting a failure for memory through.
EQV_RM_RetVal ReadOpenedFile(VAREZ& document, char* path, bool encrypted, ReadReport* report,
                             ReadAccount* account) {
  roz_iefstream stream;
  const EQV_File_RetVal opened = QV_OpenFile(path, EQV_OpenFile_Read, stream, encrypted);
  const roz_encryptbuf& buffer = *stream.rdbuf();
  if (opened != EQV_File_Success) {
    if (report) {
      report->result = EQV_RM_Failure;
      report->open_result = opened;
      report->line = 0;
      report->reason = OpenFailureReason(opened);
    }
    if (account) {
      const platform::FileError& error = detail::BufferAccess::LastError(buffer);
      account->result = EQV_RM_Failure;
      account->open_result = opened;
      account->open_reason = error.reason.empty() ? OpenFailureReason(opened) : error.reason;
      account->encrypted = detail::BufferAccess::SourceEncrypted(buffer);
      account->integrity = detail::BufferAccess::SourceIntegrity(buffer);
    }
    return EQV_RM_Failure;
  }
  const EQV_RM_RetVal result = ReadText(document, buffer.view(), report, account);
  if (account) {
    account->encrypted = detail::BufferAccess::SourceEncrypted(buffer);
    account->key_name = detail::BufferAccess::SourceKeyName(buffer);
    account->integrity = detail::BufferAccess::SourceIntegrity(buffer);
  }
  QV_CloseFile(stream);
  return result;
}

}  // namespace

EQV_RM_RetVal ReadOutOfMemory(ReadReport* report, ReadAccount* account,
                              EQV_File_RetVal open_result) noexcept {
  if (report) {
    report->result = EQV_RM_Failure;
    report->open_result = open_result;
    report->line = 0;
  }
  if (account) {
    account->result = EQV_RM_Failure;
    account->open_result = open_result;
    account->failure = -1;
  }
  if (report) base::Say(&report->reason, base::kOutOfMemory);
  if (account && open_result != EQV_File_Success) {
    base::Say(&account->open_reason, base::kOutOfMemory);
  }
  return EQV_RM_Failure;
}

EQV_RM_RetVal ReadText(VAREZ& document, std::string_view text, ReadReport* report,
                       ReadAccount* account) {
  detail::DocumentAccess::FactoryList(document).clear();
  detail::DocumentAccess::Dictionary(document).clear();
  return base::NoThrow(
      [&] {
        MappingReader reader(document, account);
        const EQV_RM_RetVal result = reader.Read(text, report);
        if (account != nullptr) {
          account->result = result;
          account->open_result = EQV_File_Success;
          account->Finish();
        }
        return result;
      },
      [&]() noexcept { return ReadOutOfMemory(report, account, EQV_File_Success); });
}

EQV_RM_RetVal ReadFile(VAREZ& document, char* path, bool encrypted, ReadReport* report,
                       ReadAccount* account) {
  return base::NoThrow([&] { return ReadOpenedFile(document, path, encrypted, report, account); },
                       [&]() noexcept {
                         // The stream itself, or the report of a failed open,
                         // found no memory: the document is as it was.
                         return ReadOutOfMemory(report, account, EQV_File_CannotOpen);
                       });
}

}  // namespace varez::mapfile

EQV_RM_RetVal VAREZ::Read(char* path, bool encrypted) {
  return varez::mapfile::ReadFile(*this, path, encrypted, nullptr, nullptr);
}
