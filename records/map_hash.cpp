// The string hash of mapping records. Its values are part of the interface:
// hosts and stored dictionaries depend on them, so the arithmetic below must
// not change, including the sign extension of bytes of 0x80 and above.
#include <cstdint>

#include "varez/map_part.h"

namespace {

// A byte taken as signed 8-bit and widened, so 0x80..0xFF become
// 0xFFFFFF80..0xFFFFFFFF. Kept unsigned from here on so that the shifts are
// defined on every compiler.
std::uint32_t Widen(char byte) {
  return static_cast<std::uint32_t>(
      static_cast<std::int32_t>(static_cast<signed char>(byte)));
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
