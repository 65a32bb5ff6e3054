// The mapping file reader (VAREZ::Read and the reading functions of
// varez/diagnostics.h): turns mapping text into factory parts, library
// lists and library parts in a document, one record at a time.
//
// Records only collect pending values until a factory part can be made: the
// first "QVP:" record after an "FPT:" record creates the factory part from
// the pending name, cell name and path. Every record is applied as it is
// read; at the first malformed record the reading stops and what was read
// before stays in the document.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mapfile/document_access.h"
#include "mapfile/format.h"
#include "mapfile/text_scan.h"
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
  bool Contains(QV_MapLibList& list, QV_MapLibPart& part, const std::string& name);
  // To be called after each part added to `list` while the index is in use.
  void Added(QV_MapLibList& list, const std::string& name);

 private:
  using NameSet = std::unordered_set<std::string>;

  // Lists shorter than this are walked; a walk of a few parts is cheaper
  // than hashing.
  static constexpr unsigned kIndexFrom = 16;

  NameSet& BuildIndex(QV_MapLibList& list);

  std::unordered_map<const QV_MapLibList*, NameSet> names_;
};

bool LibraryNameIndex::Contains(QV_MapLibList& list, QV_MapLibPart& part, const std::string& name) {
  if (names_.empty() && list.entries() < kIndexFrom) {
    return list.contains(&part) != 0;
  }
  auto found = names_.find(&list);
  if (found != names_.end()) return found->second.count(name) != 0;
  if (list.entries() < kIndexFrom) return list.contains(&part) != 0;
  return BuildIndex(list).count(name) != 0;
}

void LibraryNameIndex::Added(QV_MapLibList& list, const std::string& name) {
  if (names_.empty()) return;
  auto found = names_.find(&list);
  if (found != names_.end()) found->second.insert(name);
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

class MappingReader {
 public:
  // The document's list and dictionary are expected to be empty: every
  // factory part found is looked up among those this reader created.
  explicit MappingReader(VAREZ& document);
  MappingReader(const MappingReader&) = delete;
  MappingReader& operator=(const MappingReader&) = delete;
  ~MappingReader();

  // Reads the whole text. EQV_RM_Success at its end, EQV_RM_Failure at the
  // first malformed record, whose line and reason go into `report` (when
  // not null).
  EQV_RM_RetVal Read(std::string_view text, ReadReport* report);

 private:
  // Each returns false, with reason_ set, when the record is malformed.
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
  QV_MapLibPart* AddLibraryPart(std::string& name);

  // Splits `rest` into tokens_ (token_count_ of them); false when it
  // cannot be split.
  bool Split(std::string_view rest);
  // A flag token counts as true when it begins with "T"; a flag the record
  // leaves out counts as true as well.
  bool FlagAt(std::size_t index) const;
  // Splits and requires exactly one token.
  bool SplitOne(std::string_view tag, std::string_view rest);
  // Whether `value` fits a record field of `field_size` bytes (terminator
  // included).
  bool Fits(std::string_view tag, const std::string& value, unsigned field_size,
            const char* field) {
    return value.size() < field_size || TooLong(tag, value, field_size, field);
  }
  bool TooLong(std::string_view tag, const std::string& value, unsigned field_size,
               const char* field);
  bool Fail(std::string reason);

  VAREZ& document_;
  QVS_Dictionary& dictionary_;
  QVS_List& factory_list_;

  std::string pending_name_;
  std::string pending_cell_;
  std::string pending_path_;  // shared by "FPH:", "QVP1:" and "QVP2:"
  // Values move between the token strings and the pending ones by swapping,
  // so that neither is copied and both keep their storage.
  bool pending_ = false;

  QV_MapFPart* current_factory_ = nullptr;
  QV_MapLibList* current_list_ = nullptr;
  QV_MapLibPart* current_part_ = nullptr;
  // A part whose name its list already held: it takes the records that
  // follow it, but belongs to no list, so the reader frees it.
  std::unique_ptr<QV_MapLibPart> unkept_part_;

  std::string rest_text_;
  std::vector<std::string> tokens_;
  std::size_t token_count_ = 0;
  LibraryNameIndex library_names_;
  std::string reason_;
};

MappingReader::MappingReader(VAREZ& document)
    : document_(document),
      dictionary_(detail::DocumentAccess::Dictionary(document)),
      factory_list_(detail::DocumentAccess::FactoryList(document)) {}

MappingReader::~MappingReader() = default;

EQV_RM_RetVal MappingReader::Read(std::string_view text, ReadReport* report) {
  LineCursor lines(text);
  std::string_view line;
  EQV_RM_RetVal result = EQV_RM_Success;
  while (lines.Next(line)) {
    if (line.empty()) continue;
    const RecordText record = SplitRecord(line);
    if (!ApplyRecord(record.tag, record.rest)) {
      result = EQV_RM_Failure;
      break;
    }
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
  if (tag == format::kLibraryPartTag) return OnLibraryPart(rest);
  if (tag == format::kGenericPathTag) return OnPartPath(tag, rest, true);
  if (tag == format::kLibraryPathTag) return OnPartPath(tag, rest, false);
  if (tag == format::kVendorCodeTag) return OnVendorCode(rest);
  if (tag == format::kFactoryNameTag) return OnFactoryName(rest);
  if (tag == format::kFactoryPathTag) return OnFactoryPath(rest);
  if (tag == format::kCellNameTag) return OnCellName(rest);
  if (tag == format::kSupportAlternateTag) return OnSupportAlternate(rest);
  if (tag == format::kVersionTag) return OnVersion(rest);
  return true;  // not a record of this format: the line is skipped
}

bool MappingReader::OnVersion(std::string_view rest) {
  ExtractUnsignedAsStream(rest, detail::DocumentAccess::Version(document_));
  return true;
}

bool MappingReader::OnFactoryName(std::string_view rest) {
  const std::string_view tag = format::kFactoryNameTag;
  if (!SplitOne(tag, rest)) return false;
  if (!Fits(tag, tokens_[0], QV_MAP_NAME_SIZE, "name")) return false;
  pending_name_.swap(tokens_[0]);
  pending_ = true;
  // A block starts without a cell name: one left pending by a block that
  // created no factory part must not name the next block's factory part.
  pending_cell_.clear();
  return true;
}

bool MappingReader::OnFactoryPath(std::string_view rest) {
  const std::string_view tag = format::kFactoryPathTag;
  const bool split = Split(rest);
  if (split && token_count_ == 1) {
    if (!Fits(tag, tokens_[0], QV_MAP_PATH_SIZE, "path")) return false;
    pending_path_.swap(tokens_[0]);
    return true;
  }
  // An empty path, or one of blanks only, is taken as it stands.
  if (!HoldsOnlyBlanks(rest)) {
    return Fail(Quoted(tag) + (split ? " needs exactly one value" : " has an unclosed quote"));
  }
  rest_text_.assign(rest);
  if (!Fits(tag, rest_text_, QV_MAP_PATH_SIZE, "path")) return false;
  pending_path_.swap(rest_text_);
  return true;
}

bool MappingReader::OnCellName(std::string_view rest) {
  const std::string_view tag = format::kCellNameTag;
  if (!SplitOne(tag, rest)) return false;
  if (!Fits(tag, tokens_[0], QV_MAP_NAME_SIZE, "cell name")) return false;
  pending_cell_.swap(tokens_[0]);
  return true;
}

bool MappingReader::OnSupportAlternate(std::string_view rest) {
  if (!current_factory_) {
    return Fail(Quoted(format::kSupportAlternateTag) + " before any " +
                Quoted(format::kLibraryPartTag) + " record");
  }
  // One character, white space skipped; none at all means false.
  const std::string_view value = SkipStreamSpace(rest);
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
    return Fail(Quoted(tag) + " before any " + Quoted(format::kFactoryNameTag) + " record");
  }
  if (!Split(rest)) return Fail(Quoted(tag) + " has an unclosed quote");
  if (token_count_ == 0) return Fail(Quoted(tag) + " needs a library part name");
  if (!Fits(tag, tokens_[0], QV_MAP_NAME_SIZE, "name")) return false;
  if (token_count_ >= 2 && !Fits(tag, tokens_[1], QV_MAP_NAME_SIZE, "subseries name")) {
    return false;
  }

  QV_MapLibPart* part = AddLibraryPart(tokens_[0]);
  detail::DocumentAccess::MappingExists(document_) = true;

  part->SetSelect(FlagAt(2));
  part->SetIsUser(FlagAt(3));
  part->SetIsObsolite(FlagAt(4));
  if (token_count_ >= 2) {
    part->SetSubSeriesName(tokens_[1].data());
  } else {
    std::string no_series(format::kNoSeries);
    part->SetSubSeriesName(no_series.data());
  }
  return true;
}

bool MappingReader::OnPartPath(std::string_view tag, std::string_view rest, bool generic) {
  if (!SplitOne(tag, rest)) return false;
  if (!Fits(tag, tokens_[0], QV_MAP_PATH_SIZE, generic ? "generic path" : "path")) {
    return false;
  }
  if (!current_part_) {
    return Fail(Quoted(tag) + " before any " + Quoted(format::kLibraryPartTag) + " record");
  }
  pending_path_.swap(tokens_[0]);
  QV_FixPathDelimiters(pending_path_.data());
  pending_path_.resize(std::strlen(pending_path_.c_str()));
  if (generic) {
    current_part_->SetGenericPath(pending_path_.data());
  } else {
    current_part_->SetPath(pending_path_.data());
  }
  return true;
}

bool MappingReader::OnVendorCode(std::string_view rest) {
  const std::string_view tag = format::kVendorCodeTag;
  if (!SplitOne(tag, rest)) return false;
  if (!Fits(tag, tokens_[0], QV_MAP_NAME_SIZE, "vendor code")) return false;
  if (!current_part_) {
    return Fail(Quoted(tag) + " before any " + Quoted(format::kLibraryPartTag) + " record");
  }
  current_part_->SetVendorCode(tokens_[0].data());
  return true;
}

void MappingReader::CreatePendingFactoryPart() {
  auto* factory = new QV_MapFPart(pending_name_.data(), pending_cell_.data(), kEmptyText, false);
  pending_cell_.clear();
  factory->SetPath(pending_path_.data());

  // A factory part named by an earlier block shares that block's list. The
  // dictionary holds the same identities as the list during a read; it
  // refuses an equal key, which tells a repeated block in one lookup.
  auto fresh = std::make_unique<QV_MapLibList>();
  factory_list_.insert(factory);
  if (dictionary_.insertKeyAndValue(factory, fresh.get())) {
    current_list_ = fresh.release();
  } else {
    current_list_ = static_cast<QV_MapLibList*>(dictionary_.findValue(factory));
  }

  pending_ = false;
  current_factory_ = factory;
}

QV_MapLibPart* MappingReader::AddLibraryPart(std::string& name) {
  auto part =
      std::make_unique<QV_MapLibPart>(name.data(), kEmptyText, true, kEmptyText, false, false);
  if (library_names_.Contains(*current_list_, *part, name)) {
    // The part already in the list keeps its values; this one only absorbs
    // the records that belong to it.
    unkept_part_ = std::move(part);
    current_part_ = unkept_part_.get();
    return current_part_;
  }
  current_list_->Insert(part.get());
  library_names_.Added(*current_list_, name);
  unkept_part_.reset();
  current_part_ = part.release();
  return current_part_;
}

bool MappingReader::Split(std::string_view rest) {
  // One string and one vector serve every record, so their storage is reused
  // from one record to the next.
  rest_text_.assign(rest.data(), rest.size());
  const bool split = QV_getTokensUnderQuotes(rest_text_, tokens_);
  token_count_ = tokens_.size();
  return split;
}

bool MappingReader::FlagAt(std::size_t index) const {
  if (index >= token_count_) return true;
  return !tokens_[index].empty() && tokens_[index][0] == format::kTrue;
}

bool MappingReader::SplitOne(std::string_view tag, std::string_view rest) {
  if (!Split(rest)) return Fail(Quoted(tag) + " has an unclosed quote");
  if (token_count_ != 1) return Fail(Quoted(tag) + " needs exactly one value");
  return true;
}

bool MappingReader::TooLong(std::string_view tag, const std::string& value, unsigned field_size,
                            const char* field) {
  return Fail(Quoted(tag) + " value too long for the " + field + " field (" +
              std::to_string(value.size()) + " bytes, at most " + std::to_string(field_size - 1) +
              ")");
}

bool MappingReader::Fail(std::string reason) {
  reason_ = std::move(reason);
  return false;
}

// What a user is told when a mapping file does not open.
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

}  // namespace
}  // namespace varez::mapfile

namespace varez {

EQV_RM_RetVal ReadMappingText(VAREZ& document, const char* text, std::size_t size,
                              ReadReport* report) {
  detail::DocumentAccess::FactoryList(document).clear();
  detail::DocumentAccess::Dictionary(document).clear();
  mapfile::MappingReader reader(document);
  return reader.Read(std::string_view(text, size), report);
}

EQV_RM_RetVal ReadMappingFile(VAREZ& document, char* path, bool encrypted, ReadReport* report) {
  roz_iefstream stream;
  const EQV_File_RetVal opened = QV_OpenFile(path, EQV_OpenFile_Read, stream, encrypted);
  if (opened != EQV_File_Success) {
    if (report) {
      report->result = EQV_RM_Failure;
      report->open_result = opened;
      report->line = 0;
      report->reason = mapfile::OpenFailureReason(opened);
    }
    return EQV_RM_Failure;
  }
  const std::string_view text = stream.rdbuf()->view();
  const EQV_RM_RetVal result = ReadMappingText(document, text.data(), text.size(), report);
  QV_CloseFile(stream);
  return result;
}

}  // namespace varez

EQV_RM_RetVal VAREZ::Read(char* path, bool encrypted) {
  return varez::ReadMappingFile(*this, path, encrypted, nullptr);
}
