// The key file: named keys as text, one "NAME HEX" line each.
#ifndef VAREZ_STREAMS_KEYS_KEY_FILE_H
#define VAREZ_STREAMS_KEYS_KEY_FILE_H

#include <string>
#include <string_view>

#include "varez/keytable.h"

namespace varez::streams::keys {

// Fills *table from a key file's text: one entry per key line, in file order,
// numbered by its line. Blanks are spaces and tabs; a line may end with one
// carriage return. Blank lines and lines whose first non-blank character is
// '#' are skipped. Anything else but "NAME HEX" is malformed: a control byte
// (a carriage return inside the line included), a name that ends with a
// colon, any line (the first or a later one, as where two files were joined)
// that begins with a UTF-8 byte order mark, even a blank or a comment line.
// False at the first malformed line, with its 1-based number in *line and
// the reason in *reason (neither ever holds key bytes); *table is then
// empty. A text without any key is no failure here.
bool ParseKeyFile(std::string_view text, roz_keytable* table, unsigned* line, std::string* reason);

// Reads and parses the key file at `path`. False, with "path: reason" or
// "path:line: reason" in *error and *table empty, when it cannot be read,
// has a malformed line or holds no key.
bool LoadKeyFile(const std::string& path, roz_keytable* table, std::string* error);

}  // namespace varez::streams::keys

#endif  // VAREZ_STREAMS_KEYS_KEY_FILE_H
