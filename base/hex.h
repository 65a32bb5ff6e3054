// Bytes as lower-case hexadecimal digits, two to a byte, high half first:
// the form of key identifiers, key files, the names of temporary files and
// the bytes a message shows.
//
// Threads: any thread. AppendHex grows `out` in place and makes no copy of
// the bytes or their digits elsewhere (a key's digits stay in `out` alone).
#ifndef VAREZ_BASE_HEX_H
#define VAREZ_BASE_HEX_H

#include <cstddef>
#include <string>

namespace varez::base {

inline constexpr char kHexDigits[] = "0123456789abcdef";

// Writes the 2 * `size` digits of the `size` bytes at `bytes` to `digits`,
// which has room for them (no terminating zero): for a place that must not
// allocate.
inline void WriteHex(const unsigned char* bytes, std::size_t size, char* digits) {
  for (std::size_t i = 0; i < size; ++i) {
    digits[2 * i] = kHexDigits[bytes[i] >> 4];
    digits[2 * i + 1] = kHexDigits[bytes[i] & 0x0f];
  }
}

// Appends the digits of the `size` bytes at `bytes` to *out.
inline void AppendHex(const unsigned char* bytes, std::size_t size, std::string* out) {
  for (std::size_t i = 0; i < size; ++i) {
    out->push_back(kHexDigits[bytes[i] >> 4]);
    out->push_back(kHexDigits[bytes[i] & 0x0f]);
  }
}

// The digits of the `size` bytes at `bytes`.
inline std::string Hex(const unsigned char* bytes, std::size_t size) {
  std::string hex;
  hex.reserve(2 * size);
  AppendHex(bytes, size, &hex);
  return hex;
}

}  // namespace varez::base

#endif  // VAREZ_BASE_HEX_H
