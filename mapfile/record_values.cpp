#include "mapfile/record_values.h"

#include <cstring>
#include <string_view>

#include "mapfile/messages.h"
#include "varez/outside/rirarav.h"

namespace varez::mapfile {
namespace {

// Every getter that copies gets a buffer of the largest field's size.
template <class Fields>
constexpr bool FitsTheBuffers(const Fields& fields) {
  return std::apply(
      [](const auto&... field) { return ((field.kArray <= QV_MAP_PATH_SIZE) && ...); }, fields);
}
static_assert(FitsTheBuffers(kFactoryTextFields) && FitsTheBuffers(kLibraryPartTextFields));

std::string NameOf(const QV_MapPart& part) {
  char name[QV_MAP_NAME_SIZE];
  part.GetName(name);
  return name;
}

}  // namespace

template <class TextFields, class Flags, class Record, class Values>
bool RecordValues::GetFields(const TextFields& text_fields, const Flags& flags, Record& record,
                             Values* values) {
  std::size_t slot = 0;
  const bool taken = EachField(text_fields, [&](const auto& field) {
    const char* given = field.get(record, buffers_[slot].data());
    return Take(given, field.label, slot++, &(values->*field.value));
  });
  if (!taken) return false;
  EachField(flags, [&](const auto& flag) {
    values->*flag.value = flag.get(record);
    return true;
  });
  return true;
}

bool RecordValues::ReadThroughGetters(QV_MapFPart& factory, FactoryValues* values) {
  return GetFields(kFactoryTextFields, kFactoryFlags, factory, values);
}

bool RecordValues::ReadThroughGetters(QV_MapLibPart& part, LibraryPartValues* values) {
  return GetFields(kLibraryPartTextFields, kLibraryPartFlags, part, values);
}

bool RecordValues::Take(const char* given, const char* label, std::size_t slot, Value* value) {
  if (given == nullptr) {
    *value = Value{};
    return true;
  }
  const format::ValueBytes bytes = format::ScanValue(given, std::strlen(given) + 1);
  switch (format::ShapeOf(bytes)) {
    case format::Shape::kPlain:
      *value = Value{std::string_view(given, bytes.size)};
      return true;
    case format::Shape::kQuoted:
      quoted_[slot] = QV_addQuotes(given);
      *value = Value{quoted_[slot], true};
      return true;
    case format::Shape::kUnwritable:
      break;
  }
  if (problem_ != nullptr) Refuse(given, std::strcspn(given, "\r\n"), label);
  return false;
}

void RecordValues::Refuse(const char* given, std::size_t bad, const char* label) {
  *problem_ = std::string("the ") + label + " " + Shown(given) + " holds " +
              NameOfByte(static_cast<unsigned char>(given[bad])) +
              ", which a mapping file cannot carry";
}

void RecordValues::Within(QV_MapLibPart& part) {
  if (problem_ == nullptr) return;
  *problem_ = "library part " + Shown(NameOf(part)) + ": " + *problem_;
}

void RecordValues::Within(const QV_MapFPart& factory) {
  if (problem_ == nullptr) return;
  char cell[QV_MAP_NAME_SIZE];
  factory.GetCellName(cell);
  std::string where = "factory part " + Shown(NameOf(factory));
  if (cell[0] != '\0') where += " (cell " + Shown(cell) + ")";
  *problem_ = where + ": " + *problem_;
}

}  // namespace varez::mapfile
