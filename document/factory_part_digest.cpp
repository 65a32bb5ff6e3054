#include "document/factory_part_digest.h"

#include <cstdint>

#include "varez/map_fpart.h"

namespace varez {
namespace detail {

namespace {

constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

// FNV-1a over the text and its terminator, so that ("ab", "c") and
// ("a", "bc") part ways.
std::uint32_t Mix(std::uint32_t h, const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  do {
    h ^= *p;
    h *= kFnvPrime;
  } while (*p++ != '\0');
  return h;
}

}  // namespace

unsigned FactoryPartDigest(const QVS_Obj* key) {
  const QV_MapFPart* part = static_cast<const QV_MapFPart*>(key);
  char name[QV_MAP_NAME_SIZE];
  char cellName[QV_MAP_NAME_SIZE];
  // The stored fields themselves, as isEqual compares them: a subclass that
  // presents its name differently must not change where its key is filed.
  part->QV_MapPart::GetName(name);
  part->GetCellName(cellName);
  return Mix(Mix(kFnvOffset, name), cellName);
}

}  // namespace detail
}  // namespace varez
