// Pieces of the messages that the reader and the writer give: text from a
// file shown so that it prints, and control bytes named.
#ifndef VAREZ_MAPFILE_MESSAGES_H
#define VAREZ_MAPFILE_MESSAGES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace varez::mapfile {

// `text` in double quotes, control bytes shown as \xHH,
// cut to at most `limit` bytes of it with "..." behind.
std::string Shown(std::string_view text, std::size_t limit = 60);

// "a line feed", "a carriage return", "a tab", "a zero byte", "control byte
// 0x1b".
std::string NameOfByte(unsigned char byte);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_MESSAGES_H
