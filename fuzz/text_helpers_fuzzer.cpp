// The text functions of the infrastructure stand-in, each against a
// reference written from its contract (varez/outside/rirarav.h): the
// tokenizer (and the splitter the reader uses in its place), quoting (and
// quoting read back), the bounded copy into a buffer of exactly its size,
// the path delimiters (and the reader's copy that fixes them), and time
// formatting into a buffer of exactly the size the text needs. Buffers are
// heap blocks of exactly the size given, so that a byte written past them
// shows.
//
// Input: one byte that chooses the function, then its arguments.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mapfile/path_delimiters.h"
#include "mapfile/token_scan.h"
#include "varez/outside/rirarav.h"

namespace {

using varez_fuzz::Printable;

// Only space and tab separate tokens; a carriage return or line feed counts as token content.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The tokens of `text` by the rules, one character at a time.
bool ReferenceTokens(const std::string& text, std::vector<std::string>* tokens) {
  // Clearing first lets callers reuse a vector: whatever it held before never mixes into the
  // result.
  tokens->clear();
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (true) {
    while (i < n && IsBlank(text[i])) ++i;
    // Text that is empty or all blanks ends here with success and no tokens. A token starts only
    // at a non-blank byte, so a bare pair of quotes still yields one empty token.
    if (i == n) return true;
    std::string token;
    bool quoted = false;
    // Quotes may open and close anywhere within a token, and blanks between them belong to it: a"b
    // c"d is the single token ab cd.
    while (i < n && (quoted || !IsBlank(text[i]))) {
      if (text[i] != '"') {
        token += text[i++];
      } else if (!quoted) {
        quoted = true;
        ++i;
      } else if (i + 1 < n && text[i + 1] == '"') {
        // Inside quotes, a doubled quote stands for one literal quote, so "a""b" gives a"b.
        // Outside quotes, the first of two adjacent quotes opens a section and the second may
        // close it, adding nothing.
        token += '"';
        i += 2;
      } else {
        quoted = false;
        ++i;
      }
    }
    // The inner loop can stop with the quote still open only at the end of the text. Tokens found
    // earlier are dropped too, so a failed split is expected to leave an empty vector.
    if (quoted) {
      tokens->clear();
      return false;
    }
    tokens->push_back(token);
  }
}

// The inverse of the quote handling in ReferenceTokens: each inner quote is doubled and the whole
// is wrapped, so a"b becomes "a""b" and an empty value becomes two quotes.
std::string ReferenceQuoted(const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string Show(const std::vector<std::string>& tokens) {
  std::string out = "[";
  for (const std::string& token : tokens) out += " " + Printable(token);
  return out + " ]";
}

void CheckTokens(const std::string& text) {
  std::string given = text;
  // The stale entries must be gone afterwards, on success and on failure alike, because the vector
  // is compared whole with the expected tokens.
  std::vector<std::string> tokens = {"left", "over", "from", "before"};
  const bool split = QV_getTokensUnderQuotes(given, tokens);
  std::vector<std::string> expected;
  const bool expected_split = ReferenceTokens(text, &expected);
  FUZZ_CHECK(split == expected_split && tokens == expected,
             Printable(text) + "\ngot " + Show(tokens) + "\nexpected " + Show(expected));
  FUZZ_CHECK(given == text, "the text was changed");

  // The reader's splitter, which keeps views of the first tokens, twice with
  // one object, as the reader splits record after record.
  static varez::mapfile::TokenSplit splitter;
  // The splitter is static, so state also carries over from one fuzz input to the next; the second
  // round shows whether a split depends on what the object held before.
  for (int round = 0; round < 2; ++round) {
    const bool viewed = splitter.Split(text);
    // The count covers tokens beyond the kKept that can be viewed, and must be zero after an
    // unclosed quote, since the expected list is then empty.
    FUZZ_CHECK(viewed == expected_split && splitter.count() == expected.size(),
               Printable(text) + "\nthe splitter found " + std::to_string(splitter.count()) +
                   " tokens, expected " + Show(expected));
    for (std::size_t i = 0; i < expected.size() && i < splitter.kKept; ++i) {
      FUZZ_CHECK(splitter[i] == expected[i], Printable(text) + "\nthe splitter's token " +
                                                 std::to_string(i) + " is " +
                                                 Printable(std::string(splitter[i])));
    }
  }
}

void CheckQuotes(const std::string& bytes) {
  const std::string value(bytes.c_str());  // a C string ends at its first zero byte
  const std::string quoted = QV_addQuotes(value.c_str());
  FUZZ_CHECK(quoted == ReferenceQuoted(value), Printable(quoted));
  std::vector<std::string> tokens;
  std::string line = quoted;
  // Quoting must round-trip for every value, including an empty one, which has to return as one
  // empty token rather than none.
  FUZZ_CHECK(QV_getTokensUnderQuotes(line, tokens) && tokens.size() == 1 && tokens[0] == value,
             "a quoted value does not come back as one token: " + Show(tokens));
}

void CheckCopy(varez_fuzz::ByteReader& in) {
  const unsigned size = in.Below(600);
  const std::string source_bytes = in.Rest();
  const std::string source(source_bytes.c_str());
  std::vector<char> source_chars(source.begin(), source.end());
  source_chars.push_back('\0');
  // With size 0 one byte is still allocated, so there is a byte to inspect for a write that should
  // not happen.
  std::unique_ptr<char[]> destination(new char[size == 0 ? 1 : size]);
  // The fill pattern lets the later checks tell untouched bytes from written ones.
  std::memset(destination.get(), 0x5a, size == 0 ? 1 : size);
  const int cut =
      QV_strcpy(size == 0 ? destination.get() : destination.get(), size, source_chars.data());
  if (size == 0) {
    FUZZ_CHECK(destination[0] == 0x5a, "a copy into no room wrote");
    // The result reports lost text: with no room, only an empty source counts as fully copied.
    FUZZ_CHECK(cut == (source.empty() ? 0 : 1), "result " + std::to_string(cut));
    return;
  }
  // One byte is reserved for the terminator. With size 4, a 3-byte source fits whole (kept 3,
  // result 0), while a 4-byte source is cut to 3 bytes with result 1.
  const std::size_t kept = source.size() < size ? source.size() : size - 1;
  FUZZ_CHECK(std::memcmp(destination.get(), source.data(), kept) == 0, "copied bytes differ");
  FUZZ_CHECK(destination[kept] == '\0', "not terminated after " + std::to_string(kept));
  // The rest of the buffer must keep its fill, so padding with zeros, as strncpy does, would fail
  // here.
  for (std::size_t i = kept + 1; i < size; ++i) {
    FUZZ_CHECK(destination[i] == 0x5a, "wrote beyond the terminator at " + std::to_string(i));
  }
  FUZZ_CHECK(cut == (kept < source.size() ? 1 : 0), "result " + std::to_string(cut));
}

void CheckDelimiters(const std::string& bytes) {
  const std::string path(bytes.c_str());
  std::unique_ptr<char[]> buffer(new char[path.size() + 1]);
  std::memcpy(buffer.get(), path.c_str(), path.size() + 1);
  QV_FixPathDelimiters(buffer.get());
  const std::string fixed(buffer.get());
  // The length is compared first because the loop below indexes both strings by the same
  // positions.
  FUZZ_CHECK(fixed.size() == path.size(), "the length changed: " + Printable(fixed));
  // The copy the reader makes gives the same text.
  std::unique_ptr<char[]> copy(new char[path.size() + 1]);
  // The copy receives no buffer size, so it must write exactly the path's length plus a
  // terminator; the comparison includes that last byte.
  varez::mapfile::CopyWithNativeDelimiters(path, copy.get());
  FUZZ_CHECK(std::memcmp(copy.get(), buffer.get(), path.size() + 1) == 0,
             "the copy differs: " + Printable(std::string(copy.get())));
  // Every delimiter of either kind becomes the platform's one delimiter;
  // nothing else changes.
  static char native = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const bool delimiter = path[i] == '/' || path[i] == '\\';
    if (!delimiter) {
      FUZZ_CHECK(fixed[i] == path[i], "byte " + std::to_string(i) + " changed");
      continue;
    }
    FUZZ_CHECK(fixed[i] == '/' || fixed[i] == '\\', "a delimiter became something else");
    // The platform's delimiter is learned from the first one seen to change, and is then
    // remembered across inputs. Until then, unchanged delimiters of either kind are accepted.
    if (native == 0 && path[i] != fixed[i]) native = fixed[i];
    if (native != 0) FUZZ_CHECK(fixed[i] == native, "both delimiters remain: " + Printable(fixed));
  }
}

void CheckTime(varez_fuzz::ByteReader& in) {
  std::tm when;
  // Zeroing gives defined values to fields not set below, such as tm_isdst, which strftime may
  // read.
  std::memset(&when, 0, sizeof when);
  // tm_year counts from 1900, so the lowest value, -1800, is the year 100.
  when.tm_year = static_cast<int>(in.Below(9000)) - 1800;
  when.tm_mon = static_cast<int>(in.Below(11));
  when.tm_mday = static_cast<int>(in.Below(27)) + 1;
  when.tm_hour = static_cast<int>(in.Below(23));
  when.tm_min = static_cast<int>(in.Below(59));
  when.tm_sec = static_cast<int>(in.Below(60));
  when.tm_wday = static_cast<int>(in.Below(6));
  when.tm_yday = static_cast<int>(in.Below(365));
  const bool stamp = in.Bool();
  const std::string format =
      stamp ? std::string("%Y%m%d_%H%M%S") : std::string(in.String(64).c_str());
  char reference[4096];
  // strftime returns 0 both for an empty result and for one that does not fit, so neither case can
  // serve as a reference.
  const std::size_t length = std::strftime(reference, sizeof reference, format.c_str(), &when);
  if (length == 0) return;  // nothing to compare (an empty result is no failure)

  std::unique_ptr<char[]> exact(new char[length + 1]);
  const unsigned written =
      QV_strftime(exact.get(), static_cast<unsigned>(length + 1), format.c_str(), &when);
  FUZZ_CHECK(written == length && std::memcmp(exact.get(), reference, length + 1) == 0,
             Printable(format) + " gave " + std::to_string(written) + " bytes");
  // This block has room for the text but not its terminator, which must count as not fitting.
  std::unique_ptr<char[]> short_by_one(new char[length]);
  FUZZ_CHECK(
      QV_strftime(short_by_one.get(), static_cast<unsigned>(length), format.c_str(), &when) == 0,
      "a text one byte too long for its buffer was reported as written");
  // Four year digits, two each for month and day, an underscore and six time digits make 15; other
  // years may have a different width.
  if (stamp && when.tm_year + 1900 >= 1000 && when.tm_year + 1900 <= 9999) {
    FUZZ_CHECK(length == 15, "a backup stamp of " + std::to_string(length) + " characters");
  }
}

void CheckLocalTime(varez_fuzz::ByteReader& in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = bits << 8 | in.Byte();
  // Going through a signed 32-bit value brings in times before 1970, and fits long even where that
  // is 32 bits: 0xFFFFFFFF becomes -1.
  long t = static_cast<long>(static_cast<std::int32_t>(bits));
  std::tm got;
  // A field that QV_localtime leaves unset keeps this pattern and shows up as a difference.
  std::memset(&got, 0x33, sizeof got);
  const int result = QV_localtime(&got, &t);
  const std::time_t when = static_cast<std::time_t>(t);
  // std::localtime returns shared static storage, so it is called after QV_localtime and its
  // result is used before any further conversion.
  const std::tm* reference = std::localtime(&when);  // one thread here
  if (reference == nullptr) {
    FUZZ_CHECK(result == -1, "a time the C library cannot convert was converted");
    return;
  }
  FUZZ_CHECK(result == 0, "QV_localtime failed");
  FUZZ_CHECK(got.tm_year == reference->tm_year && got.tm_mon == reference->tm_mon &&
                 got.tm_mday == reference->tm_mday && got.tm_hour == reference->tm_hour &&
                 got.tm_min == reference->tm_min && got.tm_sec == reference->tm_sec &&
                 got.tm_isdst == reference->tm_isdst,
             "local time of " + std::to_string(t) + " differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no function to choose, and size - 1 would wrap around.
  if (size == 0) return 0;
  varez_fuzz::ByteReader in(data + 1, size - 1);
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The remainder makes every byte value select a check: 7 gives 1, the quoting check, and 5 falls
  // to the default, local time.
  switch (data[0] % 6) {
    case 0:
      CheckTokens(rest);
      break;
    case 1:
      CheckQuotes(rest);
      break;
    case 2:
      CheckCopy(in);
      break;
    case 3:
      CheckDelimiters(rest);
      break;
    case 4:
      CheckTime(in);
      break;
    default:
      CheckLocalTime(in);
      break;
  }
  return 0;
}
