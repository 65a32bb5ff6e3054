#include "mapfile/mapping_text.h"

#include <typeinfo>
#include <utility>

#include "base/no_throw.h"
#include "mapfile/document_access.h"
#include "mapfile/emit.h"
#include "mapfile/record_prefetch.h"
#include "mapfile/record_values.h"
#include "platform/memory.h"
#include "varez/map_lib_part.h"
#include "varez/outside/vorridezo.h"

namespace varez::mapfile {
namespace {

// The first pass's text: only its length, every part's added.
class MeasuredText {
 public:
  template <class Records>
  bool Add(const Records& records) {
    size_ += EmittedSize(records);
    return true;
  }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

// The text itself, into room made for it. The room of each part is taken
// once, for the bytes its records take; a part that does not fit (a record
// whose values changed since the text was measured) fails, leaving the text
// incomplete rather than overrunning it.
class FilledText {
 public:
  // Into the `room` bytes at `at`.
  FilledText(char* at, std::size_t room) : at_(at), end_(at + room) {}
  // Into `text`, from its end, within its capacity: its size grows a slice at
  // a time as the text comes (so that no more of its room is filled than the
  // text needs), and Used() tells how much came.
  explicit FilledText(std::string& text)
      : at_(text.data() + text.size()), end_(at_), growing_(&text) {}

  template <class Records>
  bool Add(const Records& records) {
    const std::size_t size = EmittedSize(records);
    if (!Fits(size)) return false;
    FillingSink sink(at_);
    Emit(sink, records);
    at_ = sink.at();
    return true;
  }
  // Every byte of the room was written.
  bool Complete() const { return at_ == end_; }
  // How many bytes of a growing text are written (its size then ends there).
  std::size_t Used() const { return static_cast<std::size_t>(at_ - growing_->data()); }

 private:
  static constexpr std::size_t kGrowth = std::size_t{1} << 20;

  bool Fits(std::size_t size) {
    if (size <= static_cast<std::size_t>(end_ - at_)) return true;
    if (growing_ == nullptr) return false;
    std::string& text = *growing_;
    const std::size_t used = Used();
    if (size > text.capacity() - used) return false;
    // Within the capacity: the storage stays where it is.
    const std::size_t wanted = used + (size > kGrowth ? size : kGrowth);
    text.resize(wanted < text.capacity() ? wanted : text.capacity());
    at_ = text.data() + used;
    end_ = text.data() + text.size();
    return true;
  }

  char* at_;
  char* end_;
  std::string* growing_ = nullptr;
};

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

Reading ReadingFor(RecordReading reading) {
  return reading == RecordReading::kDirect ? Reading::kInPlaceFirst : Reading::kThroughGetters;
}

// One pass: the records of the blocks, in order, into `text`. False at the
// first record whose values `values` does not give, or that `text` does not
// take.
template <class Text>
bool MakeText(Text& text, unsigned int version, const std::vector<Block>& blocks, Walk walk,
              RecordValues& values) {
  if (!text.Add(VersionRecord{version})) return false;
  FactoryValues factory;
  LibraryPartValues part;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    AskAheadOfBlock(blocks, i);
    const Block& block = blocks[i];
    if (!values.Takes(*block.parts)) return false;
    if (!values.Read(*block.factory, &factory)) {
      values.Within(*block.factory);
      return false;
    }
    if (!text.Add(factory)) return false;
    const bool made = ForEachLibraryPart(*block.parts, walk, [&](QV_MapLibPart& library_part) {
      if (values.Read(library_part, &part)) return text.Add(part);
      values.Within(library_part);
      return false;
    });
    if (!made) {
      values.Within(*block.factory);
      return false;
    }
    if (!text.Add(BlockEnd{})) return false;
  }
  return true;
}

// Room left over beyond this share of a text made in one pass goes back once
// it is made.
constexpr std::size_t kSpareShare = 4;

}  // namespace

DocumentText::DocumentText(VAREZ& document) {
  QVS_Dictionary& dictionary = detail::DocumentAccess::Dictionary(document);
  QVS_List& factory_list = detail::DocumentAccess::FactoryList(document);
  blocks_.reserve(factory_list.entries());
  QVS_List_Iterator walk(factory_list);
  for (unsigned i = 0; QVS_Obj* key = walk(); ++i) {
    AskAheadOfLookup(factory_list, i);
    // Keys of the list that the dictionary does not map are not written.
    if (QVS_Obj* parts = dictionary.findValue(key)) {
      blocks_.push_back(Block{static_cast<QV_MapFPart*>(key), static_cast<QV_MapLibList*>(parts)});
    }
  }
}

bool DocumentText::MakeInOnePass(unsigned int version, std::size_t room, std::string* text) {
  std::string made;
  const bool room_taken = base::NoThrow(
      [&] {
        made.reserve(room);
        return true;
      },
      []() noexcept { return false; });
  if (!room_taken) return false;
  platform::AdviseWrittenWhole(made.data(), made.capacity());
  FilledText fill(made);
  // In place, every value is plain.
  RecordValues values(Reading::kInPlaceOnly, nullptr);
  if (!MakeText(fill, version, blocks_, Walk::kLeavingIterators, values)) return false;
  made.resize(fill.Used());
  // A file much longer than the document is now leaves much room unused.
  if (made.capacity() - made.size() > made.size() / kSpareShare + kRoomBeyondTheFile) {
    made.shrink_to_fit();
  }
  *text = std::move(made);
  return true;
}

bool DocumentText::Measure(unsigned int version, RecordReading reading, std::size_t* size,
                           std::string* reason) {
  MeasuredText measure;
  std::string problem;
  RecordValues values(ReadingFor(reading), &problem);
  if (!MakeText(measure, version, blocks_, Walk::kLeavingIterators, values)) {
    if (reason != nullptr) *reason = std::move(problem);
    return false;
  }
  *size = measure.size();
  return true;
}

bool DocumentText::Fill(unsigned int version, std::size_t size, RecordReading reading,
                        bool through_iterators, std::string& text) {
  const std::size_t start = text.size();
  text.resize(start + size);
  FilledText fill(text.data() + start, size);
  RecordValues values(ReadingFor(reading), nullptr);
  const Walk walk = through_iterators ? Walk::kThroughIterators : Walk::kLeavingIterators;
  if (!MakeText(fill, version, blocks_, walk, values) || !fill.Complete()) {
    text.resize(start);
    return false;
  }
  return true;
}

void DocumentText::LeaveIteratorsAtTheirEnd() {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    AskAheadOfWalk(blocks_, i);
    QV_MapLibList& parts = *blocks_[i].parts;
    parts.ResetIter();
    while (parts.Iter() != nullptr) {
    }
  }
}

void DocumentText::Release() { std::vector<Block>().swap(blocks_); }

bool FormatMappingText(VAREZ& document, unsigned int version, std::string& text,
                       std::string* reason, RecordReading reading) {
  DocumentText made(document);
  std::size_t size = 0;
  if (!made.Measure(version, reading, &size, reason)) return false;
  if (made.Fill(version, size, reading, false, text)) return true;
  if (reason != nullptr) *reason = kChangedRecords;
  return false;
}

}  // namespace varez::mapfile
