#include "mapfile/messages.h"

namespace varez::mapfile {
namespace {

const char kHexDigits[] = "0123456789abcdef";

constexpr bool IsUnwritable(unsigned byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7f; }

// Per byte value: whether a plain value ends there.
struct PlainStops {
  bool at[256];
  constexpr PlainStops() : at() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      at[byte] = byte == 0 || byte == '"' || IsUnwritable(byte);
    }
  }
};
constexpr PlainStops kPlainStops;

}  // namespace

std::size_t PlainValueLength(const char* value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(value);
  std::size_t length = 0;
  while (!kPlainStops.at[bytes[length]]) ++length;
  return length;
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
