// The mapping file reader: turns mapping text into factory parts, library
// lists and library parts in a document, one record at a time.
//
// Records only collect pending values until a factory part can be made: the
// first "QVP:" record after an "FPT:" record creates the factory part from
// the pending name, cell name and path. Every record is applied as it is
// read; at the first malformed record the reading stops and what was read
// before stays in the document.
#ifndef VAREZ_MAPFILE_MAPPING_READER_H
#define VAREZ_MAPFILE_MAPPING_READER_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mapfile/library_name_index.h"
#include "varez/diagnostics.h"
#include "varez/document.h"

namespace varez::mapfile {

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

  // Splits `rest` into the first token_count_ of tokens_; false when it
  // cannot be split.
  bool Split(std::string_view rest);
  // A flag token counts as true when it begins with "T"; a flag the record
  // leaves out counts as true as well.
  bool FlagAt(std::size_t index) const;
  // Splits and requires exactly one token.
  bool SplitOne(std::string_view tag, std::string_view rest);
  // Whether `value` fits a record field of `field_size` bytes (terminator
  // included).
  bool Fits(std::string_view tag, const std::string& value,
            unsigned field_size, const char* field) {
    return value.size() < field_size || TooLong(tag, value, field_size, field);
  }
  bool TooLong(std::string_view tag, const std::string& value,
               unsigned field_size, const char* field);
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
  std::string scratch_;
  LibraryNameIndex library_names_;
  std::string reason_;
};

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_MAPPING_READER_H
