#include "mapfile/messages.h"

#include <cstring>

namespace varez::mapfile {
namespace {

const char kHexDigits[] = "0123456789abcdef";

constexpr bool IsUnwritable(unsigned byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7f; }

// The bytes a plain value ends at, besides its end, in two sets of at most
// sixteen: the C library searches such a set sixteen bytes at a time, a
// larger one a byte at a time.
constexpr char kStopsLow[] = "\"\x01\x02\x03\x04\x05\x06\x07\x08\x0a\x0b\x0c\x0d\x0e\x0f\x10";
constexpr char kStopsHigh[] = "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x7f";

}  // namespace

std::size_t PlainValueLength(const char* value) {
  const std::size_t low = std::strcspn(value, kStopsLow);
  const std::size_t high = std::strcspn(value, kStopsHigh);
  return low < high ? low : high;
}

std::size_t FindUnwritableByte(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsUnwritable(static_cast<unsigned char>(text[i]))) return i;
  }
  return std::string_view::npos;
}

std::string Shown(std::string_view text, std::size_t limit) {
  std::string shown = "\"";
  const std::size_t kept = text.size() < limit ? text.size() : limit;
  for (std::size_t i = 0; i < kept; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) {
      shown += "\\x";
      shown += kHexDigits[byte >> 4];
      shown += kHexDigits[byte & 0x0f];
    } else {
      shown += static_cast<char>(byte);
    }
  }
  shown += '"';
  if (kept < text.size()) shown += "...";
  return shown;
}

std::string NameOfByte(unsigned char byte) {
  switch (byte) {
    case '\n':
      return "a line feed";
    case '\r':
      return "a carriage return";
    case '\t':
      return "a tab";
    case '\0':
      return "a zero byte";
    default:
      break;
  }
  std::string name = "control byte 0x";
  name += kHexDigits[byte >> 4];
  name += kHexDigits[byte & 0x0f];
  return name;
}

}  // namespace varez::mapfile
