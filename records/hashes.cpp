// The hashes of mapping records: the string hash of the records' own hash
// functions, and the factory-part digest that the document's dictionary
// files keys by beside it.
//
// The string hash: Its values are part of the interface:
// hosts and stored dictionaries depend on them, so the arithmetic below must
// not change, including the sign extension of bytes of 0x80 and above.
#include <cstddef>
#include <cstdint>

#include "records/factory_part_digest.h"
#include "records/record_fields.h"
#include "varez/map_fpart.h"
#include "varez/map_part.h"

namespace {

// A byte taken as signed 8-bit and widened, so 0x80..0xFF become
// 0xFFFFFF80..0xFFFFFFFF. Kept unsigned from here on so that the shifts are
// defined on every compiler.
std::uint32_t Widen(char byte) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(byte)));
}

constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

// FNV-1a over a field's text and its terminator, so that ("ab", "c") and
// ("a", "bc") part ways. At most QV_MAP_NAME_SIZE - 1 characters count, as
// a copy of the field into a buffer of its size would hold.
std::uint32_t MixField(std::uint32_t h, const char* field) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(field);
  for (std::size_t i = 0; i + 1 < QV_MAP_NAME_SIZE && p[i] != '\0'; ++i) {
    h ^= p[i];
    h *= kFnvPrime;
  }
  return h * kFnvPrime;  // the terminator: h ^= 0
}

}  // namespace

unsigned QV_MapHash(const char* s) {
  std::uint32_t h = 0;
  if (s == nullptr) return h;
  std::size_t i = 0;
  while (s[i] != '\0' && s[i + 1] != '\0') {
    h ^= (Widen(s[i]) << 8) | Widen(s[i + 1]);
    i += 2;
  }
  if (s[i] != '\0') h ^= Widen(s[i]) << 8;
  return h;
}

namespace varez::records {

unsigned FactoryPartDigest(const QVS_Obj* key) {
  const QV_MapFPart& part = *static_cast<const QV_MapFPart*>(key);
  // The stored fields themselves, as isEqual compares them: a subclass that
  // presents its name differently must not change where its key is filed.
  return MixField(MixField(kFnvOffset, RecordFields::Name(part)),
                  FactoryPartFields::CellName(part));
}

void IndexByFactoryPartDigest(QVS_Dictionary& dictionary) {
  dictionary.setKeyDigest(&FactoryPartDigest);
}

}  // namespace varez::records
