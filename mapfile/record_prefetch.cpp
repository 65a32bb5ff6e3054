#include "mapfile/record_prefetch.h"

#include <array>
#include <cstddef>
#include <tuple>

#include "mapfile/record_values.h"
#include "platform/memory.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"

namespace varez::mapfile {
namespace {

using platform::Prefetch;

// Where a record is read: its first line (its class is asked for before
// anything), the first two cache lines of each text field (values are
// short), and each flag, as the fields of record_values.h list them.
//
// The places are gathered here and asked for in the functions below, each
// with a loop of its own (platform::Prefetch says why).
template <class TextFields, class Flags, class Record>
auto PlacesOf(const TextFields& text_fields, const Flags& flags, const Record& record) {
  std::array<const void*, 1 + 2 * std::tuple_size_v<TextFields> + std::tuple_size_v<Flags>>
      places{};
  std::size_t n = 0;
  places[n++] = &record;
  EachField(text_fields, [&](const auto& field) {
    const char* at = field.InPlace(record);
    places[n++] = at;
    places[n++] = at + 63;
    return true;
  });
  EachField(flags, [&](const auto& flag) {
    places[n++] = flag.place(record);
    return true;
  });
  return places;
}

auto PlacesOf(const QV_MapFPart& factory) {
  return PlacesOf(kFactoryTextFields, kFactoryFlags, factory);
}

auto PlacesOf(const QV_MapLibPart& part) {
  return PlacesOf(kLibraryPartTextFields, kLibraryPartFlags, part);
}

// How far ahead of the key being looked up its successors are asked for.
constexpr unsigned kAheadKeys = 8;
// How far ahead of the block being made its successors are asked for, in
// blocks: the records first, then the list's storage, then its parts.
constexpr std::size_t kAheadRecords = 6;
constexpr std::size_t kAheadList = 4;
constexpr std::size_t kAheadParts = 2;
// How far ahead of the list being walked its successors are asked for.
constexpr std::size_t kAheadWalk = 8;

}  // namespace

void AskAheadOfLookup(const QVS_List& factory_list, unsigned at) {
  // The lookup hashes the key's name and cell name.
  if (at + kAheadKeys < factory_list.entries()) {
    const auto& key = *static_cast<const QV_MapFPart*>(factory_list.at(at + kAheadKeys));
    for (const void* place : PlacesOf(key)) Prefetch(place);
  }
}

void AskAheadOfBlock(const std::vector<Block>& blocks, std::size_t at) {
  const std::size_t n = blocks.size();
  if (at + kAheadRecords < n) {
    for (const void* place : PlacesOf(*blocks[at + kAheadRecords].factory)) Prefetch(place);
    Prefetch(blocks[at + kAheadRecords].parts);
  }
  if (at + kAheadList < n) static_cast<void>(blocks[at + kAheadList].parts->entries());
  if (at + kAheadParts < n) {
    const QV_MapLibList& parts = *blocks[at + kAheadParts].parts;
    const unsigned count = parts.entries();
    for (unsigned i = 0; i < count; ++i) {
      const auto& part = *static_cast<const QV_MapLibPart*>(parts.at(i));
      for (const void* place : PlacesOf(part)) Prefetch(place);
    }
  }
}

void AskAheadOfWalk(const std::vector<Block>& blocks, std::size_t at) {
  if (at + kAheadWalk < blocks.size()) Prefetch(blocks[at + kAheadWalk].parts);
}

}  // namespace varez::mapfile
