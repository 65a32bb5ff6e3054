// Where the values of the text come from, two sources over one list of the
// fields a record gives the text: records of the library's own classes read
// in place, with no call through the table of virtual functions and no copy,
// and every other record (or a value that needs more than plain quotes)
// through its getters, which also refuse a value the text cannot carry. Both
// give the same values for the same record; which one reads a record is
// chosen in RecordValues::Read alone.
//
// Threads: a RecordValues belongs to one pass over one document.
#ifndef VAREZ_MAPFILE_RECORD_VALUES_H
#define VAREZ_MAPFILE_RECORD_VALUES_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <tuple>

#include "mapfile/emit.h"
#include "mapfile/format.h"
#include "platform/memory.h"
#include "records/record_fields.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"

namespace varez::mapfile {

// How a field's getter hands out its value: copied into a caller's buffer of
// the field's size (at most size - 1 bytes of it), or as a pointer to the
// field's own array, which a host's class may point anywhere (or nowhere).
enum class Handout { kCopied, kPointed };

// The getters of a record's fields, by their kind: `get(record, buffer)`
// gives the value (null for none), with a buffer of the field's size.
template <auto kGetter>
struct CopiedBy {
  static constexpr Handout kHandout = Handout::kCopied;
  template <class Record>
  const char* operator()(Record& record, char* buffer) const {
    (record.*kGetter)(buffer);
    return buffer;
  }
};

template <auto kGetter>
struct PointedBy {
  static constexpr Handout kHandout = Handout::kPointed;
  template <class Record>
  const char* operator()(Record& record, char*) const {
    return (record.*kGetter)();
  }
};

template <auto kGetter>
struct FlagBy {
  template <class Record>
  bool operator()(Record& record) const {
    return (record.*kGetter)();
  }
};

// The size of a field's array.
template <class Record, std::size_t kSize>
constexpr std::size_t SizeOfField(char (Record::*)[kSize]) {
  return kSize;
}

// One text field of a record: the value it gives, what messages call it,
// the field itself (`kField`, a pointer to the member) and its getter.
template <class Values, auto kField, class Getter>
struct TextField {
  Value Values::*value;
  const char* label;
  Getter get;

  static constexpr std::size_t kArray = SizeOfField(kField);
  static constexpr Handout kHandout = Getter::kHandout;
  // The field's array in a record of the library's own class.
  template <class Record>
  static const char* InPlace(const Record& record) {
    return record.*kField;
  }
};

template <auto kField, class Values, class Getter>
constexpr TextField<Values, kField, Getter> MakeTextField(Value Values::*value, const char* label,
                                                          Getter get) {
  return {value, label, get};
}

// One flag of a record: the value it gives; in a record of the library's
// own class, where it lies (`place(record)`, an address only) and its value
// (`in_place(record)`); and its getter.
template <class Values, class Place, class InPlace, class Getter>
struct FlagField {
  bool Values::*value;
  Place place;
  InPlace in_place;
  Getter get;
};

template <class Values, class Place, class InPlace, class Getter>
constexpr FlagField<Values, Place, InPlace, Getter> MakeFlagField(bool Values::*value, Place place,
                                                                  InPlace in_place, Getter get) {
  return {value, place, in_place, get};
}

// A flag of a library part, stored as the bool `kField`.
template <auto kField, class Getter>
constexpr auto MakeBoolFlag(bool LibraryPartValues::*value, Getter get) {
  return MakeFlagField(
      value, [](const QV_MapLibPart& part) -> const void* { return &(part.*kField); },
      [](const QV_MapLibPart& part) { return part.*kField; }, get);
}

// The fields of a factory part's records, in the order of the records. A
// field listed here is read by both sources and asked for ahead.
inline constexpr auto kFactoryTextFields = std::make_tuple(
    MakeTextField<records::RecordFields::kName>(&FactoryValues::name, "name",
                                                CopiedBy<&QV_MapFPart::GetName>()),
    MakeTextField<records::RecordFields::kPath>(&FactoryValues::path, "path",
                                                CopiedBy<&QV_MapFPart::GetPath>()),
    MakeTextField<records::FactoryPartFields::kCellName>(&FactoryValues::cell_name, "cell name",
                                                         CopiedBy<&QV_MapFPart::GetCellName>()));

// Of the hint only its emptiness counts: only an empty hint is written.
inline constexpr auto kFactoryFlags = std::make_tuple(MakeFlagField(
    &FactoryValues::empty_hint,
    [](const QV_MapFPart& factory) -> const void* {
      return factory.*records::FactoryPartFields::kHint;
    },
    [](const QV_MapFPart& factory) {
      return (factory.*records::FactoryPartFields::kHint)[0] == '\0';
    },
    [](QV_MapFPart& factory) {
      const char* hint = factory.GetHint();
      return hint == nullptr || hint[0] == '\0';
    }));

// The fields of a library part's records, in the order of the records.
inline constexpr auto kLibraryPartTextFields = std::make_tuple(
    MakeTextField<records::RecordFields::kName>(&LibraryPartValues::name, "name",
                                                CopiedBy<&QV_MapLibPart::GetName>()),
    MakeTextField<records::RecordFields::kSubSeriesName>(
        &LibraryPartValues::subseries, "subseries name",
        PointedBy<&QV_MapLibPart::GetSubSeriesName>()),
    MakeTextField<records::RecordFields::kGenericPath>(&LibraryPartValues::generic_path,
                                                       "generic path",
                                                       PointedBy<&QV_MapLibPart::GetGenericPath>()),
    MakeTextField<records::RecordFields::kPath>(&LibraryPartValues::path, "path",
                                                CopiedBy<&QV_MapLibPart::GetPath>()),
    MakeTextField<records::RecordFields::kVendorCode>(&LibraryPartValues::vendor_code,
                                                      "vendor code",
                                                      PointedBy<&QV_MapLibPart::GetVendorCode>()));

inline constexpr auto kLibraryPartFlags =
    std::make_tuple(MakeBoolFlag<records::RecordFields::kSelect>(
                        &LibraryPartValues::select, FlagBy<&QV_MapLibPart::GetSelect>()),
                    MakeBoolFlag<records::RecordFields::kIsUser>(
                        &LibraryPartValues::user, FlagBy<&QV_MapLibPart::GetIsUser>()),
                    MakeBoolFlag<records::RecordFields::kIsObsolete>(
                        &LibraryPartValues::obsolete, FlagBy<&QV_MapLibPart::GetIsObsolite>()));

// Calls `visit(field)` for each field of `fields` in order, until one answers
// false; false then.
template <class Fields, class Visit>
constexpr bool EachField(const Fields& fields, Visit&& visit) {
  return std::apply([&visit](const auto&... field) { return (visit(field) && ...); }, fields);
}

// A field read in place, as its getter would give it: a copied field is cut
// to size - 1 bytes, a pointed one must end inside its array. False when the
// value is not plain (the getters then read the record).
inline bool InPlaceValue(const char* field, std::size_t array, Handout handout, Value* value) {
  const bool copied = handout == Handout::kCopied;
  const format::ValueBytes bytes = format::ScanValue(field, copied ? array - 1 : array);
  if (!bytes.plain() || (!copied && !bytes.terminated)) return false;
  *value = Value{std::string_view(field, bytes.size)};
  return true;
}

template <class TextFields, class Flags, class Record, class Values>
inline bool ReadFieldsInPlace(const TextFields& text_fields, const Flags& flags,
                              const Record& record, Values* values) {
  EachField(flags, [&](const auto& flag) {
    values->*flag.value = flag.in_place(record);
    return true;
  });
  return EachField(text_fields, [&](const auto& field) {
    return InPlaceValue(field.InPlace(record), field.kArray, field.kHandout,
                        &(values->*field.value));
  });
}

// Where a pass takes the values from: in place where it can, else through
// the getters; through the getters only; or in place only (failing at the
// first record that cannot be read so).
enum class Reading { kInPlaceFirst, kThroughGetters, kInPlaceOnly };

class RecordValues {
 public:
  // A value that the text cannot carry is refused, and the reason goes to
  // *problem when `problem` is not null.
  RecordValues(Reading reading, std::string* problem) : reading_(reading), problem_(problem) {}
  RecordValues(const RecordValues&) = delete;
  RecordValues& operator=(const RecordValues&) = delete;

  // The values of a record's own records, valid until the next Read. False
  // when a value is refused, or when only in place is asked for and the
  // record cannot be read so (of a host's class, or a value that is not
  // plain).
  bool Read(QV_MapFPart& factory, FactoryValues* values) { return ReadRecord(factory, values); }
  bool Read(QV_MapLibPart& part, LibraryPartValues* values) { return ReadRecord(part, values); }

  // Whether the parts of `parts` are read at all: reading in place only takes
  // no list of a host's class, which is walked through its own iterator.
  bool Takes(const QV_MapLibList& parts) const {
    return reading_ != Reading::kInPlaceOnly || records::IsLibraryClass(parts);
  }

  // Name the record a refused value belongs to in front of the problem.
  VAREZ_COLD void Within(QV_MapLibPart& part);
  VAREZ_COLD void Within(const QV_MapFPart& factory);

 private:
  template <class Record, class Values>
  bool ReadRecord(Record& record, Values* values) {
    if (reading_ != Reading::kThroughGetters && records::IsLibraryClass(record) &&
        ReadInPlace(record, values)) {
      return true;
    }
    if (reading_ == Reading::kInPlaceOnly) return false;
    return ReadThroughGetters(record, values);
  }

  // Every value plain, taken from the fields of a record of the library's
  // own class. Inline: this is what a Write spends its time on.
  static bool ReadInPlace(const QV_MapFPart& factory, FactoryValues* values) {
    return ReadFieldsInPlace(kFactoryTextFields, kFactoryFlags, factory, values);
  }
  static bool ReadInPlace(const QV_MapLibPart& part, LibraryPartValues* values) {
    return ReadFieldsInPlace(kLibraryPartTextFields, kLibraryPartFlags, part, values);
  }
  bool ReadThroughGetters(QV_MapFPart& factory, FactoryValues* values);
  bool ReadThroughGetters(QV_MapLibPart& part, LibraryPartValues* values);
  // The text fields in order, stopping at the first refused, then the
  // flags.
  template <class TextFields, class Flags, class Record, class Values>
  bool GetFields(const TextFields& text_fields, const Flags& flags, Record& record, Values* values);

  // What a getter gave (null for nothing) as the text carries it, quoted in
  // the storage of `slot` when it must be; false when it is refused.
  bool Take(const char* given, const char* label, std::size_t slot, Value* value);
  // The reason a value is refused: the byte at `bad` in it. Kept out of
  // the way of the reading: a refusal is rare.
  VAREZ_COLD void Refuse(const char* given, std::size_t bad, const char* label);

  static constexpr std::size_t kSlots =
      std::max(std::tuple_size_v<decltype(kFactoryTextFields)>,
               std::tuple_size_v<decltype(kLibraryPartTextFields)>);

  Reading reading_;
  std::string* problem_;
  // Per field of the record read last: the buffer its getter copied into,
  // and its value quoted as QV_addQuotes quotes it.
  std::array<std::array<char, QV_MAP_PATH_SIZE>, kSlots> buffers_{};
  std::array<std::string, kSlots> quoted_;
};

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_RECORD_VALUES_H
