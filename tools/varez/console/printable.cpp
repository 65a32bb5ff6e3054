/*
 * Turns raw names, paths and counts into the wording of messages. Printable walks the bytes and
 * relies on Utf8CharacterLength to tell whole characters from stray bytes; Quoted, FactoryLabel
 * and ShownPath pass their text through it. FileFailure and LineFailure, declared in failure.h,
 * are defined here beside the ShownPath they use.
 */
#include "console/printable.h"

#include <cstdio>

#include "console/failure.h"
#include "console/utf8.h"
#include "varez/outside/rirarav.h"

namespace varez_tool {
namespace {

void AppendEscaped(unsigned char byte, std::string& shown) {
  // Room for the backslash, the x, two hex digits and the closing zero.
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  shown += escaped;
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  // The loop head has no step: each branch advances i by the bytes it used, one or a whole
  // character.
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
    const std::size_t length = Utf8CharacterLength(text, i);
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
      // U+0085, the bytes C2 85, is shown as \xC2\x85; from C2 A0 on the character is copied whole
      // below.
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

// The quotes are added before the escaping, so QV_addQuotes works on the raw text.
std::string Quoted(const std::string& text) { return Printable(QV_addQuotes(text.c_str())); }

std::string FactoryLabel(const std::string& name, const std::string& cell) {
  if (cell.empty()) return Quoted(name);
  return Quoted(name) + " cell " + Quoted(cell);
}

std::string ShownPath(const std::string& path) {
  return path == "-" ? std::string("standard input") : Printable(path);
}

std::string Counted(std::size_t count, const std::string& singular, std::string plural) {
  // Counts other than 1, zero included, take the plural: "0 files".
  if (plural.empty()) plural = singular + "s";
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string Joined(const std::vector<std::string>& words, const std::string& separator) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) joined += (i == 0 ? "" : separator) + words[i];
  return joined;
}

Failure FileFailure(const std::string& path, const std::string& reason) {
  return Failure("varez: " + ShownPath(path) + ": " + reason);
}

Failure LineFailure(const std::string& path, unsigned line, const std::string& reason) {
  return Failure("varez: " + ShownPath(path) + ":" + std::to_string(line) + ": " + reason);
}

}  // namespace varez_tool
