/*
 * Reads mapping text line by line and builds parts in the document as it goes. Read splits each
 * line into a tag and the rest, and ApplyRecord picks the handler. Factory name, path and cell
 * name are only stored as pending values; a library part record turns them into a factory part
 * with its list and adds a library part, which the records after it then fill in. Order therefore
 * matters: a record that needs a current part fails while there is none. The handlers share one
 * set of tokens, overwritten by each Split, and report errors through Fail.
 */
#include "mapfile/mapping_reader.h"

#include <cstring>
#include <utility>

#include "mapfile/document_access.h"
#include "mapfile/format.h"
#include "mapfile/stream_number.h"
#include "mapfile/text_scan.h"
#include "outside/text/tokens.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"
#include "varez/outside/rirarav.h"

namespace varez::mapfile {

namespace {

std::string Quoted(std::string_view tag) {
  std::string text;
  text.reserve(tag.size() + 2);
  text += format::kQuote;
  text += tag;
  text += format::kQuote;
  return text;
}

// True for empty text too. Only the space counts as blank here; a tab does not.
bool HoldsOnlyBlanks(std::string_view text) {
  return text.find_first_not_of(format::kSeparator) == std::string_view::npos;
}


char kEmptyText[] = "";

}  // namespace

// Holds references to the document's own containers, so the document must outlive the reader.
MappingReader::MappingReader(VAREZ& document)
    : document_(document),
      dictionary_(detail::DocumentAccess::Dictionary(document)),
      factory_list_(detail::DocumentAccess::FactoryList(document)) {}

MappingReader::~MappingReader() = default;

// The loop stops before another line is fetched, so LineNumber still names the malformed record's
// line. A factory name that no library part record follows leaves nothing in the document.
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

// Tags are compared whole, so "QVP:" does not catch "QVP1:" and the order of the tests does not
// affect the result.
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
  // From here the next library part record makes a factory part. A second factory name before that
  // replaces this one, and the first then leaves no part.
  pending_ = true;
  // A block starts without a cell name: one left pending by a block that
  // created no factory part must not name the next block's factory part.
  pending_cell_.clear();
  return true;
}

// A single token is the path. Any other outcome of the split is an error unless the rest is empty
// or blank; then the rest itself is copied into rest_text_, so that it can be checked and swapped
// in like a token.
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
    return Fail(Quoted(tag) + (split ? " needs exactly one value"
                                     : " has an unclosed quote"));
  }
  rest_text_.assign(rest);
  if (!Fits(tag, rest_text_, QV_MAP_PATH_SIZE, "path")) return false;
  pending_path_.swap(rest_text_);
  return true;
}

// Takes effect only when a library part record then creates the factory part; the next factory
// name clears it.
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
  // Only the first character counts: "T" and "True" set the flag, "t" and "F" do not. A missing
  // value is false here, while FlagAt takes a missing flag as true.
  current_factory_->SetSupportAlternate(!value.empty() &&
                                        value[0] == format::kTrue);
  return true;
}

bool MappingReader::OnLibraryPart(std::string_view rest) {
  const std::string_view tag = format::kLibraryPartTag;
  // The factory part is made before its first part's value is looked at,
  // so it stays even when that record turns out malformed.
  if (pending_) {
    CreatePendingFactoryPart();
  } else if (!current_list_) {
    return Fail(Quoted(tag) + " before any " +
                Quoted(format::kFactoryNameTag) + " record");
  }
  if (!Split(rest)) return Fail(Quoted(tag) + " has an unclosed quote");
  if (token_count_ == 0) return Fail(Quoted(tag) + " needs a library part name");
  if (!Fits(tag, tokens_[0], QV_MAP_NAME_SIZE, "name")) return false;
  if (token_count_ >= 2 &&
      !Fits(tag, tokens_[1], QV_MAP_NAME_SIZE, "subseries name")) {
    return false;
  }

  QV_MapLibPart* part = AddLibraryPart(tokens_[0]);
  detail::DocumentAccess::MappingExists(document_) = true;

  // Token 0 is the name, token 1 the subseries name, and the flags start at 2. With four tokens
  // ending in T and F, select is true, user is false and the third flag, left out, is true. For a
  // repeated name, part is the unkept one, so the listed part does not change.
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

bool MappingReader::OnPartPath(std::string_view tag, std::string_view rest,
                               bool generic) {
  if (!SplitOne(tag, rest)) return false;
  if (!Fits(tag, tokens_[0], QV_MAP_PATH_SIZE,
            generic ? "generic path" : "path")) {
    return false;
  }
  if (!current_part_) {
    return Fail(Quoted(tag) + " before any " +
                Quoted(format::kLibraryPartTag) + " record");
  }
  pending_path_.swap(tokens_[0]);
  QV_FixPathDelimiters(pending_path_.data());
  // The call above edits the characters in place and cannot change the string's size, so the size
  // is set again to the text before the terminator.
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
    return Fail(Quoted(tag) + " before any " +
                Quoted(format::kLibraryPartTag) + " record");
  }
  current_part_->SetVendorCode(tokens_[0].data());
  return true;
}

void MappingReader::CreatePendingFactoryPart() {
  auto* factory = new QV_MapFPart(pending_name_.data(), pending_cell_.data(),
                                  kEmptyText, false);
  pending_cell_.clear();
  factory->SetPath(pending_path_.data());

  // A factory part named by an earlier block shares that block's list. The
  // dictionary holds the same identities as the list during a read; it
  // refuses an equal key, which tells a repeated block in one lookup.
  auto fresh = std::make_unique<QV_MapLibList>();
  factory_list_.insert(factory);
  // When the dictionary accepts the key, it takes over the list and fresh lets go of it. When it
  // refuses, fresh frees the unused list on return and the earlier block's list becomes current.
  if (dictionary_.insertKeyAndValue(factory, fresh.get())) {
    current_list_ = fresh.release();
  } else {
    current_list_ = static_cast<QV_MapLibList*>(dictionary_.findValue(factory));
  }

  pending_ = false;
  current_factory_ = factory;
}

// Returns the part for the caller to fill in, listed or not. A new part goes to the list; a
// repeated one stays with unkept_part_ until the next library part replaces or frees it.
QV_MapLibPart* MappingReader::AddLibraryPart(std::string& name) {
  auto part = std::make_unique<QV_MapLibPart>(name.data(), kEmptyText, true,
                                              kEmptyText, false, false);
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

// tokens_ never shrinks, so strings past token_count_ are left over from earlier records: after a
// record of five tokens and one of a single token, its size is still 5 and token_count_ is 1. An
// index must be tested against token_count_.
bool MappingReader::Split(std::string_view rest) {
  // The tokenizer of QV_getTokensUnderQuotes, over the line in place; the
  // token strings keep their storage from one record to the next.
  token_count_ = 0;
  return text::for_each_token(rest, scratch_, [this](std::string_view token) {
    if (token_count_ == tokens_.size()) tokens_.emplace_back();
    tokens_[token_count_++].assign(token);
  });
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

// Returns false through Fail, which lets Fits use it as the second half of its test. With a
// field_size of 32, a value of 31 bytes fits, and one of 32 gives "(32 bytes, at most 31)".
bool MappingReader::TooLong(std::string_view tag, const std::string& value,
                            unsigned field_size, const char* field) {
  return Fail(Quoted(tag) + " value too long for the " + field + " field (" +
              std::to_string(value.size()) + " bytes, at most " +
              std::to_string(field_size - 1) + ")");
}

// Returns false so that a handler can set the reason and stop in one statement; Read copies the
// reason into the report.
bool MappingReader::Fail(std::string reason) {
  reason_ = std::move(reason);
  return false;
}

}  // namespace varez::mapfile
