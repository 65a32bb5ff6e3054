/*
 * Reads a mapping file line by line and turns its records into document entries. HandleLine picks
 * a handler by the line's first word, and the handlers work together through members: name, cell
 * and factory path lines only fill buffers, the first library part line makes the factory part
 * from them, and library path and vendor lines then edit the current library part. A handler that
 * returns false ends the run with a failure, and what was inserted before stays in the document.
 */
#include "bench/references/literal_reader.h"

#include <sstream>
#include <string>
#include <vector>

#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace varez_bench {
namespace {

constexpr unsigned kBufferSize = 512;

char* Text(const char* literal) { return const_cast<char*>(literal); }

class LiteralReader {
 public:
  explicit LiteralReader(VAREZ& document) : document_(document) {
    for (char* buffer : {line_, tag_, rest_, name_, cell_, path_, value_, subseries_}) {
      QV_memset(buffer, 0, kBufferSize);
    }
  }

  // The last library part line may have been a duplicate, which no later line would free.
  ~LiteralReader() { DropUnkeptPart(); }

  EQV_RM_RetVal Run(char* path, bool encrypted) {
    roz_iefstream stream;
    if (QV_OpenFile(path, EQV_OpenFile_Read, stream, encrypted) != EQV_File_Success) {
      return EQV_RM_Failure;
    }
    EQV_RM_RetVal result = EQV_RM_Success;
    stream.getline(line_, kBufferSize);
    while (!stream.fail() && !stream.bad()) {
      if (QV_strcmp(line_, Text("")) != 0 && !HandleLine()) {
        result = EQV_RM_Failure;
        break;
      }
      stream.getline(line_, kBufferSize);
    }
    QV_CloseFile(stream);
    return result;
  }

 private:
  bool Is(const char* tag) { return QV_strcmp(tag_, Text(tag)) == 0; }

  // False when the line is a malformed record.
  bool HandleLine() {
    std::istringstream words{std::string(line_)};
    words >> tag_;
    if (Is("Version:")) return OnVersion(words);
    if (Is("ALT:")) return OnAlternate(words);
    if (Is("FPT:")) return OnName(words);
    if (Is("FPH:")) return OnFactoryPath(words);
    if (Is("ALT_CELL:")) return OnCell(words);
    if (Is("QVP:")) return OnLibPart(words);
    if (Is("QVP1:")) return OnLibPath(words, true);
    if (Is("QVP2:")) return OnLibPath(words, false);
    if (Is("VND:")) return OnVendor(words);
    // Lines with other tags are passed over and do not count as malformed.
    return true;
  }

  bool Split(std::istringstream& words) {
    // Takes all that follows the tag, its leading blank included. OnFactoryPath looks at rest_
    // again when the split does not give one token.
    words.getline(rest_, kBufferSize);
    std::string rest(rest_);
    return QV_getTokensUnderQuotes(rest, tokens_);
  }

  bool SplitIntoOne(std::istringstream& words) { return Split(words) && tokens_.size() == 1; }

  char* FirstToken() { return const_cast<char*>(tokens_[0].c_str()); }

  bool OnVersion(std::istringstream& words) {
    // Stays 0 when no number follows, and the record is still accepted.
    unsigned version = 0;
    words >> version;
    document_.SetVersion(version);
    return true;
  }

  bool OnAlternate(std::istringstream& words) {
    if (factory_part_ == nullptr) return false;
    char flag = 0;
    words >> flag;
    factory_part_->SetSupportAlternate(flag == 'T');
    return true;
  }

  bool OnName(std::istringstream& words) {
    if (!SplitIntoOne(words)) return false;
    QV_strcpy(name_, kBufferSize, FirstToken());
    QV_memset(cell_, 0, kBufferSize);  // a new block starts without a cell name
    pending_ = true;
    return true;
  }

  bool OnFactoryPath(std::istringstream& words) {
    if (SplitIntoOne(words)) {
      QV_strcpy(path_, kBufferSize, FirstToken());
      return true;
    }
    // A path that is empty or only blanks is taken as it stands.
    for (const char* c = rest_; *c != '\0'; ++c) {
      if (*c != ' ') return false;
    }
    // rest_ still holds the blank after the tag, so "FPH: " gives a path of one blank, not an
    // empty one.
    QV_strcpy(path_, kBufferSize, rest_);
    return true;
  }

  bool OnCell(std::istringstream& words) {
    if (!SplitIntoOne(words)) return false;
    QV_strcpy(cell_, kBufferSize, FirstToken());
    return true;
  }

  void CreateFactoryPart() {
    auto* part = new QV_MapFPart(name_, cell_, Text(""), false);
    part->SetPath(path_);
    // Factory parts with the same name and cell name share one list, so a later block adds to the
    // earlier block's library parts. The lookup needs cell_, which is cleared only afterwards.
    QV_MapLibList* earlier = document_.GetPartLibList(name_, cell_);
    QV_memset(cell_, 0, kBufferSize);
    list_ = earlier != nullptr ? earlier : new QV_MapLibList();
    document_.Insert(part, list_);
    pending_ = false;
    factory_part_ = part;
  }

  // A missing token counts as true, an empty one as false. With the tokens R1, S and F, index 2
  // (select) is false, while 3 (user) and 4 (obsolete) lie past the end and are true.
  bool FlagToken(std::size_t index) const {
    return index >= tokens_.size() || (!tokens_[index].empty() && tokens_[index][0] == 'T');
  }

  bool OnLibPart(std::istringstream& words) {
    // Has to come first: it sets list_, and it uses path_ before this part's own path lines
    // overwrite that buffer.
    if (pending_) CreateFactoryPart();
    if (list_ == nullptr) return false;
    if (!Split(words) || tokens_.empty()) return false;
    QV_strcpy(value_, kBufferSize, FirstToken());
    DropUnkeptPart();
    auto* part = new QV_MapLibPart(value_, Text(""), true, Text(""), false, false);
    if (!list_->contains(part)) {
      list_->Insert(part);
    } else {
      unkept_ = part;  // a second part of the same name changes nothing
    }
    document_.SetMappingExist(true);
    QV_strcpy(subseries_, kBufferSize,
              tokens_.size() >= 2 ? const_cast<char*>(tokens_[1].c_str()) : Text("NoSeries"));
    part->SetSelect(FlagToken(2));
    part->SetIsUser(FlagToken(3));
    part->SetIsObsolite(FlagToken(4));
    part->SetSubSeriesName(subseries_);
    // Set for a duplicate too, so that its path and vendor lines go to the unlisted part and leave
    // the listed one unchanged.
    lib_part_ = part;
    return true;
  }

  bool OnLibPath(std::istringstream& words, bool generic) {
    if (lib_part_ == nullptr || !SplitIntoOne(words)) return false;
    QV_strcpy(path_, kBufferSize, FirstToken());
    QV_FixPathDelimiters(path_);
    if (generic) {
      lib_part_->SetGenericPath(path_);
    } else {
      lib_part_->SetPath(path_);
    }
    return true;
  }

  bool OnVendor(std::istringstream& words) {
    if (lib_part_ == nullptr || !SplitIntoOne(words)) return false;
    QV_strcpy(value_, kBufferSize, FirstToken());
    lib_part_->SetVendorCode(value_);
    return true;
  }

  void DropUnkeptPart() {
    if (unkept_ == nullptr) return;
    if (lib_part_ == unkept_) lib_part_ = nullptr;
    delete unkept_;
    unkept_ = nullptr;
  }

  VAREZ& document_;
  char line_[kBufferSize];
  char tag_[kBufferSize];
  char rest_[kBufferSize];
  char name_[kBufferSize];
  char cell_[kBufferSize];
  char path_[kBufferSize];
  char value_[kBufferSize];
  char subseries_[kBufferSize];
  // Set by a name line and cleared once the factory part exists, so the block's further library
  // part lines reuse that part.
  bool pending_ = false;
  QV_MapFPart* factory_part_ = nullptr;
  QV_MapLibList* list_ = nullptr;
  QV_MapLibPart* lib_part_ = nullptr;
  // The one record this object owns: a duplicate that was not put in the list. lib_part_ may point
  // to it as well, so both are reset together.
  QV_MapLibPart* unkept_ = nullptr;
  std::vector<std::string> tokens_;
};

}  // namespace

EQV_RM_RetVal ReadMappingLiterally(VAREZ& document, char* path, bool encrypted) {
  LiteralReader reader(document);
  return reader.Run(path, encrypted);
}

}  // namespace varez_bench
