#include "mapfile/messages.h"

#include "base/hex.h"
#include "mapfile/format.h"

namespace varez::mapfile {

std::string Shown(std::string_view text, std::size_t limit) {
  std::string shown = "\"";
  const std::size_t kept = text.size() < limit ? text.size() : limit;
  for (std::size_t i = 0; i < kept; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (format::IsControl(byte)) {
      shown += "\\x";
      base::AppendHex(&byte, 1, &shown);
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
  base::AppendHex(&byte, 1, &name);
  return name;
}

}  // namespace varez::mapfile
