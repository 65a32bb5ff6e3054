#include "console/printable.h"

#include <cstdio>

#include "console/failure.h"
#include "varez/outside/rirarav.h"

namespace varez_tool {
namespace {

void AppendEscaped(unsigned char byte, std::string& shown) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  shown += escaped;
}

// The length of a well-formed UTF-8 sequence of two bytes or more at text[i],
// 0 when none starts there.
std::size_t MultiByteLength(const std::string& text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        AppendEscaped(byte, shown);
      } else {
        shown += text[i];
      }
      ++i;
      continue;
    }
    const std::size_t length = MultiByteLength(text, i);
    if (length == 0) {
      // A byte outside any UTF-8 character: a C1 control in the 8-bit
      // encodings, or a letter of one of them.
      if (byte <= 0x9F) {
        AppendEscaped(byte, shown);
      } else {
        shown += text[i];
      }
      ++i;
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      AppendEscaped(byte, shown);
      AppendEscaped(static_cast<unsigned char>(text[i + 1]), shown);
      i += 2;
    } else {
      shown.append(text, i, length);
      i += length;
    }
  }
  return shown;
}

std::string Quoted(const std::string& text) { return Printable(QV_addQuotes(text.c_str())); }

std::string FactoryLabel(const std::string& name, const std::string& cell) {
  if (cell.empty()) return Quoted(name);
  return Quoted(name) + " cell " + Quoted(cell);
}

std::string ShownPath(const std::string& path) {
  return path == "-" ? std::string("standard input") : Printable(path);
}

std::string Counted(std::size_t count, const std::string& singular, std::string plural) {
  if (plural.empty()) plural = singular + "s";
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

Failure FileFailure(const std::string& path, const std::string& reason) {
  return Failure("varez: " + ShownPath(path) + ": " + reason);
}

Failure LineFailure(const std::string& path, unsigned line, const std::string& reason) {
  return Failure("varez: " + ShownPath(path) + ":" + std::to_string(line) + ": " + reason);
}

}  // namespace varez_tool
