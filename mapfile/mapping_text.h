// A document's mapping text, made of its records: the version record, then
// one block per factory part of the factory-part list that the dictionary
// maps to a library list, in list order, each with one group of records per
// library part. The records are emitted by emit.h over the values that
// record_values.h reads; this is how the passes over the document go.
//
// Threads: a text is made by one thread, which has the document to itself.
#ifndef VAREZ_MAPFILE_MAPPING_TEXT_H
#define VAREZ_MAPFILE_MAPPING_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

#include "mapfile/format.h"
#include "varez/document.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"

namespace varez::mapfile {

// How the text is made from the records. kDirect, what Write does: records
// of the library's own classes are read in place, every other one through
// its getters. kThroughGetters: every record through its getters, as records
// of derived classes always are. Both give the same text; tests compare them.
enum class RecordReading { kDirect, kThroughGetters };

// Appends the document's text, with `version` in its version record, to
// `text`, which grows once, by exactly the text's length. False when a value
// that would be written holds a line feed or a carriage return: the text
// could not carry it (it would split its record), and `text` is then as it
// was; *reason (when not null) names the part, the field and the byte. The
// library lists are walked without moving their iterators, unless a list is
// of a class derived from QV_MapLibList, which is walked through its own
// ResetIter and Iter.
bool FormatMappingText(VAREZ& document, unsigned int version, std::string& text,
                       std::string* reason = nullptr,
                       RecordReading reading = RecordReading::kDirect);

// A factory part of the list with the library list the dictionary maps it
// to: one block of the text.
struct Block {
  QV_MapFPart* factory;
  QV_MapLibList* parts;
};

// The text of one write of a document, made in passes over its blocks. The
// keys of the factory-part list are looked up once, when it is made; the
// document must not change until the text is filled.
class DocumentText {
 public:
  explicit DocumentText(VAREZ& document);
  DocumentText(const DocumentText&) = delete;
  DocumentText& operator=(const DocumentText&) = delete;

  // The whole text with `version`, in one pass over the records, into room
  // of `room` bytes taken first, moving no list iterator: for a write over a
  // file, whose size says about how long the text will be, so that the
  // records are read once instead of measured first and read again. Only
  // records read in place are taken, which refuse nothing: every value they
  // give is plain. False, with *text as it was, when the text outgrows the
  // room, a record needs its getters (a double quote, a control byte, a
  // record or list of a host's class), or the room cannot be had.
  bool MakeInOnePass(unsigned int version, std::size_t room, std::string* text);

  // The first pass: the text's length, moving no list iterator but those of
  // a host's list class. False when a value cannot be carried (a line
  // break), with the reason (the part, the field and the byte) in *reason
  // when it is not null.
  bool Measure(unsigned int version, RecordReading reading, std::size_t* size, std::string* reason);

  // The second pass: the text appended to `text` in room of exactly the
  // measured `size`, so that it is held once and never copied while it
  // grows. With `through_iterators`, the lists are walked through their own
  // iterators, as a text going into an open file is (leaving each after its
  // last part). False, with `text` as it was, when a record answered
  // differently than in the first pass (kChangedRecords).
  bool Fill(unsigned int version, std::size_t size, RecordReading reading, bool through_iterators,
            std::string& text);

  // Leaves every list's iterator where a text made through the iterators
  // leaves it: after its last part. For a text made in one pass, which moved
  // none.
  void LeaveIteratorsAtTheirEnd();

  // Gives the blocks' memory back once the text is made.
  void Release();

 private:
  std::vector<Block> blocks_;
};

// Why a second pass failed.
inline constexpr const char* kChangedRecords = "a record's values changed while the text was made";

// Room beyond the replaced file's size for a text made in one pass: version
// digits, and a margin.
inline constexpr std::size_t kRoomBeyondTheFile = 64;

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_MAPPING_TEXT_H
