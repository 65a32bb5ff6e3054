// Pieces of the messages that the reader and the writer give: text from a
// file shown so that it prints, and control bytes named.
#ifndef VAREZ_MAPFILE_MESSAGES_H
#define VAREZ_MAPFILE_MESSAGES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace varez::mapfile {

// Whether `byte` is a control byte that mapping text never holds: below
// 0x20 but tab, carriage return and line feed, and 0x7f.
constexpr bool IsForeignControl(unsigned char byte) {
  return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7f;
}

// The position of the first byte of `text` that a value cannot hold (a
// control byte besides tab: line feeds and carriage returns included), or
// npos.
std::size_t FindUnwritableByte(std::string_view text);

// How many bytes of the zero-terminated `value` come before its end, its
// first double quote or its first byte that a value cannot hold: the whole
// length of a value that is written in plain quotes. What
// strcspn(value, "\"" and those bytes) gives, in two sets small enough for
// the C library's fast path.
std::size_t PlainValueLength(const char* value);

// `text` in double quotes, control bytes shown as \xHH,
// cut to at most `limit` bytes of it with "..." behind.
std::string Shown(std::string_view text, std::size_t limit = 60);

// "a line feed", "a carriage return", "a tab", "a zero byte", "control byte
// 0x1b".
std::string NameOfByte(unsigned char byte);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_MESSAGES_H
