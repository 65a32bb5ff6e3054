// The records of mapping text as the writer writes them, the one place that
// says which records a factory part and a library part give, in which order,
// with which values: emitted over plain values into a sink, which either
// counts the bytes or writes them. Where the values come from is
// record_values.h; how the text is made of the records, mapping_text.h.
#ifndef VAREZ_MAPFILE_EMIT_H
#define VAREZ_MAPFILE_EMIT_H

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "mapfile/format.h"

namespace varez::mapfile {

// A text value as it goes into its record: `text` between two double
// quotes, or, when `quoted`, `text` as it stands (a value holding a double
// quote, quoted already as QV_addQuotes quotes it). The views point into the
// records or into the storage of the source that read them.
struct Value {
  std::string_view text;
  bool quoted = false;

  bool empty() const { return text.empty(); }
};

// The version record and the empty line behind it.
struct VersionRecord {
  unsigned int version = 0;
};

// What a factory part's own records carry.
struct FactoryValues {
  Value name;
  Value path;
  Value cell_name;
  bool empty_hint = false;
};

// What a library part's records carry.
struct LibraryPartValues {
  Value name;
  Value subseries;
  Value generic_path;
  Value path;
  Value vendor_code;
  bool select = false;
  bool user = false;
  bool obsolete = false;
};

// The empty line that ends a factory part's block.
struct BlockEnd {};

// Counts the bytes it is given.
class MeasuringSink {
 public:
  void Put(std::string_view text) { size_ += text.size(); }
  void Put(char) { ++size_; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

// Writes the bytes it is given from `at` on, into room made for them.
class FillingSink {
 public:
  explicit FillingSink(char* at) : at_(at) {}
  void Put(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void Put(char c) { *at_++ = c; }
  char* at() const { return at_; }

 private:
  char* at_;
};

namespace emit {

template <class Sink>
inline void PutValue(Sink& sink, const Value& value) {
  if (value.quoted) {
    sink.Put(value.text);
    return;
  }
  sink.Put(format::kQuote);
  sink.Put(value.text);
  sink.Put(format::kQuote);
}

// "<tag> " and the value, without the line end.
template <class Sink>
inline void PutField(Sink& sink, std::string_view tag, const Value& value) {
  sink.Put(tag);
  sink.Put(format::kSeparator);
  PutValue(sink, value);
}

// "<tag> <value>" and its line end.
template <class Sink>
inline void PutRecord(Sink& sink, std::string_view tag, const Value& value) {
  PutField(sink, tag, value);
  sink.Put(format::kLineEnd);
}

// A record written only when its value is not empty.
template <class Sink>
inline void PutRecordUnlessEmpty(Sink& sink, std::string_view tag, const Value& value) {
  if (!value.empty()) PutRecord(sink, tag, value);
}

template <class Sink>
inline void PutFlag(Sink& sink, bool value) {
  sink.Put(format::kSeparator);
  sink.Put(value ? format::kTrue : format::kFalse);
}

}  // namespace emit

template <class Sink>
inline void Emit(Sink& sink, const VersionRecord& record) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, record.version).ptr;
  sink.Put(format::kVersionTag);
  sink.Put(format::kSeparator);
  sink.Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  sink.Put(format::kLineEnd);
  sink.Put(format::kLineEnd);
}

// "FPT:", "FPH:" and "ALT_CELL:". Of the hint only an empty one is written:
// as the blank that ends the name's record.
template <class Sink>
inline void Emit(Sink& sink, const FactoryValues& factory) {
  emit::PutField(sink, format::kFactoryNameTag, factory.name);
  if (factory.empty_hint) sink.Put(format::kSeparator);
  sink.Put(format::kLineEnd);
  emit::PutRecord(sink, format::kFactoryPathTag, factory.path);
  emit::PutRecordUnlessEmpty(sink, format::kCellNameTag, factory.cell_name);
}

// "QVP:" with the subseries name ("NoSeries" when it is empty) and the
// select, user and obsolete flags; then "QVP1:", "QVP2:" and "VND:".
template <class Sink>
inline void Emit(Sink& sink, const LibraryPartValues& part) {
  emit::PutField(sink, format::kLibraryPartTag, part.name);
  sink.Put(format::kSeparator);
  emit::PutValue(sink, part.subseries.empty() ? Value{format::kNoSeries} : part.subseries);
  emit::PutFlag(sink, part.select);
  emit::PutFlag(sink, part.user);
  emit::PutFlag(sink, part.obsolete);
  sink.Put(format::kLineEnd);
  emit::PutRecordUnlessEmpty(sink, format::kGenericPathTag, part.generic_path);
  emit::PutRecordUnlessEmpty(sink, format::kLibraryPathTag, part.path);
  emit::PutRecordUnlessEmpty(sink, format::kVendorCodeTag, part.vendor_code);
}

template <class Sink>
inline void Emit(Sink& sink, const BlockEnd&) {
  sink.Put(format::kLineEnd);
}

// How many bytes Emit gives for `records`.
template <class Records>
inline std::size_t EmittedSize(const Records& records) {
  MeasuringSink sink;
  Emit(sink, records);
  return sink.size();
}

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_EMIT_H
