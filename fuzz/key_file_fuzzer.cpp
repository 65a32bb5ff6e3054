// The key file parser against the grammar its documentation gives
// (docs/key-file.md), written again here on its own: blank lines and comment
// lines are skipped; every other line is a name, blanks (spaces or tabs) and
// exactly 32 hexadecimal digits, with blanks allowed before the name and
// after the digits and one carriage return at the very end; no other control
// byte, no name ending with a colon, no line (the first or any later one)
// beginning with a byte order mark. The parser's verdict, the line it names,
// its reason and the table it fills are the grammar's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "model_env.h"
#include "platform/crypto.h"
#include "streams/keys/key_file.h"

namespace {

struct Entry {
  std::string name;
  std::vector<unsigned char> key;
  int number;
};

struct Verdict {
  bool ok = true;
  unsigned line = 0;
  std::string reason;
  std::vector<Entry> entries;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Goes through the text line by line and returns at the first bad line, so a later fault is never
// the one reported.
Verdict Grammar(std::string_view text) {
  Verdict verdict;
  unsigned number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its line feed. For "a\nb" the ends are 1 and 3 and the starts 0, 2
    // and 4, where the loop stops; a final line feed adds no empty line.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before any line is skipped, so blank and comment lines count too and the first line
    // is 1.
    ++number;
    // Takes off one carriage return only. A second one stays in the line and is refused below,
    // unless the line is a comment.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      const std::size_t from = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      if (i > from) words.push_back(line.substr(from, i - from));
    }
    std::string reason;
    // Tested before the skip below, so a mark in front of a comment is refused as well. A line
    // shorter than three bytes simply compares unequal.
    const bool marked = line.substr(0, 3) == "\xEF\xBB\xBF";
    if (marked) {
      reason = number == 1 ? "the line begins with a UTF-8 byte order mark: save the key file "
                             "without one"
                           : "the line begins with a UTF-8 byte order mark, as where two files "
                             "were joined: remove the mark";
    } else if (words.empty() || words[0][0] == '#') {
      // Comment lines leave before the control byte scan, so they may hold any byte but a leading
      // mark.
      continue;
    }
    for (std::size_t i = 0; reason.empty() && i < line.size(); ++i) {
      // Unsigned, so that bytes from 0x80 up pass as part of a name even where char is signed.
      const auto c = static_cast<unsigned char>(line[i]);
      if ((c >= 0x20 && c != 0x7f) || c == '\t') continue;
      static const char kDigits[] = "0123456789abcdef";
      const std::string byte =
          c == '\r' ? std::string("a carriage return (one may only end the line)")
                    : std::string("control byte 0x") + kDigits[c >> 4] + kDigits[c & 0x0f];
      reason = "the line holds " + byte + "; only spaces and tabs separate a name and its key";
    }
    // The order of these cases decides the reason: "name:" alone lacks its digits, and the colon
    // is reported only when exactly two words stand on the line.
    if (!reason.empty()) {
    } else if (words.size() == 1) {
      reason = "a key name must be followed by its 32 hexadecimal digits";
    } else if (words.size() > 2) {
      reason = "a key line holds a name and a key, nothing more";
    } else if (words[0].back() == ':') {
      reason =
          "the key name ends with a colon: write the name, blanks and the key, without a colon";
    } else {
      bool hex = words[1].size() == 32;
      for (char c : words[1]) hex = hex && HexDigit(c) >= 0;
      if (!hex) reason = "the key must be exactly 32 hexadecimal digits";
    }
    if (!reason.empty()) {
      verdict.ok = false;
      verdict.line = number;
      verdict.reason = reason;
      verdict.entries.clear();
      return verdict;
    }
    Entry entry{std::string(words[0]), {}, static_cast<int>(number)};
    // The checks above leave exactly 32 valid digits, so no pair runs past the end or holds -1.
    // "F0" gives 15 * 16 + 0 = 240.
    for (std::size_t i = 0; i < 32; i += 2) {
      entry.key.push_back(
          static_cast<unsigned char>(HexDigit(words[1][i]) * 16 + HexDigit(words[1][i + 1])));
    }
    // A repeated name is no fault here: each line adds its own entry, in file order.
    verdict.entries.push_back(entry);
  }
  return verdict;
}

// Leaves out keys and entry line numbers, so two verdicts that differ only there print alike.
std::string Show(const Verdict& v) {
  std::string out =
      v.ok ? "accepted" : "refused at line " + std::to_string(v.line) + ": " + v.reason;
  for (const Entry& e : v.entries) out += "\n  " + varez_fuzz::Printable(e.name);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Verdict expected = Grammar(text);

  roz_keytable table;
  unsigned line = 0;
  std::string reason;
  Verdict got;
  got.ok = varez::streams::keys::ParseKeyFile(text, &table, &line, &reason);
  if (!got.ok) {
    got.line = line;
    got.reason = reason;
  }
  // Must come before the loop, which reads all three lists with one index.
  FUZZ_CHECK(table.names.size() == table.numbers.size() && table.names.size() == table.keys.size(),
             "the table's lists differ in length");
  // Runs after a refusal too, so entries left in the table then show up as a difference.
  for (std::size_t i = 0; i < table.names.size(); ++i) {
    got.entries.push_back(Entry{table.names[i], table.keys[i], table.numbers[i]});
  }
  bool same = got.ok == expected.ok && got.line == expected.line && got.reason == expected.reason &&
              got.entries.size() == expected.entries.size();
  for (std::size_t i = 0; same && i < got.entries.size(); ++i) {
    same = got.entries[i].name == expected.entries[i].name &&
           got.entries[i].key == expected.entries[i].key &&
           got.entries[i].number == expected.entries[i].number;
  }
  FUZZ_CHECK(same, "text " + varez_fuzz::Printable(text) + "\nparser:  " + Show(got) +
                       "\ngrammar: " + Show(expected));

  // The file as a whole: "FILE:LINE: reason", or "FILE: holds no key".
  varez_test::ModelEnv model;
  model.PutFile("/keys", std::string(text));
  roz_keytable loaded;
  std::string error;
  const bool loads = varez::streams::keys::LoadKeyFile("/keys", &loaded, &error);
  // Accepted text may still hold no key, as with comments alone: parsing succeeds but loading must
  // fail.
  const bool any = expected.ok && !expected.entries.empty();
  FUZZ_CHECK(loads == any, error);
  if (!expected.ok) {
    FUZZ_CHECK(error == "/keys:" + std::to_string(expected.line) + ": " + expected.reason, error);
  } else if (!any) {
    FUZZ_CHECK(error == "/keys: holds no key", error);
  }
  FUZZ_CHECK(loaded.names.size() == (any ? expected.entries.size() : 0), "loaded table");
  for (std::vector<unsigned char>& key : loaded.keys) {
    varez::platform::SecureWipe(key.data(), key.size());
  }
  for (std::vector<unsigned char>& key : table.keys) {
    varez::platform::SecureWipe(key.data(), key.size());
  }
  return 0;
}
