// The mapping file's text format: its tags and fixed texts, and the byte
// rules that its reader, its writer and the file layer share (which bytes
// are blanks and white space, how a record's tag is found, which bytes a
// value and a text may hold).
#ifndef VAREZ_MAPFILE_FORMAT_H
#define VAREZ_MAPFILE_FORMAT_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace varez::mapfile::format {

// Record tags, each the first word of its line.
inline constexpr std::string_view kVersionTag = "Version:";
inline constexpr std::string_view kFactoryNameTag = "FPT:";
inline constexpr std::string_view kFactoryPathTag = "FPH:";
inline constexpr std::string_view kCellNameTag = "ALT_CELL:";
inline constexpr std::string_view kSupportAlternateTag = "ALT:";
inline constexpr std::string_view kLibraryPartTag = "QVP:";
inline constexpr std::string_view kGenericPathTag = "QVP1:";
inline constexpr std::string_view kLibraryPathTag = "QVP2:";
inline constexpr std::string_view kVendorCodeTag = "VND:";
// Every tag; the file layer reads them to tell decrypted mapping text from
// what another key makes of the same bytes.
inline constexpr std::string_view kTags[] = {kVersionTag,     kFactoryNameTag,      kFactoryPathTag,
                                             kCellNameTag,    kSupportAlternateTag, kLibraryPartTag,
                                             kGenericPathTag, kLibraryPathTag,      kVendorCodeTag};

// The tag of the integrity record that ends an encrypted text
// (streams/check_record.h). No record of the mapping: not among kTags, so a
// reader that does not know it skips its line as any unknown tag.
inline constexpr std::string_view kCheckTag = "CHK:";

// One UTF-8 byte order mark, which editors put before a text: the reader
// skips it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What follows a tag before its value.
inline constexpr char kSeparator = ' ';
inline constexpr char kLineEnd = '\n';
inline constexpr char kQuote = '"';

// Written in place of an empty subseries name, quoted; the reader keeps it
// as the text it is.
inline constexpr std::string_view kNoSeries = "NoSeries";

// Flags are written as one character each; the reader takes a token whose
// first character is kTrue as true.
inline constexpr char kTrue = 'T';
inline constexpr char kFalse = 'F';

// --- Bytes -------------------------------------------------------------------

// A blank between the tokens of a value: blank or tab.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// White space around a record's tag, as the streams' word and number
// extraction skip it in the classic locale (independent of setlocale on
// purpose).
constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A control byte: below 0x20, or 0x7f.
constexpr bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// A control byte that mapping text never holds: every one but tab, carriage
// return and line feed.
constexpr bool IsForeignControl(unsigned char byte) {
  return IsControl(byte) && byte != '\t' && byte != '\r' && byte != '\n';
}

// A byte that would end a value's record: line feed or carriage return.
constexpr bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// `text` behind one byte order mark, if it begins with one.
constexpr std::string_view SkipByteOrderMark(std::string_view text) {
  return text.substr(0, kByteOrderMark.size()) == kByteOrderMark
             ? text.substr(kByteOrderMark.size())
             : text;
}

constexpr std::string_view SkipSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return text.substr(i);
}

// A line taken apart as word extraction and a getline of the rest take it:
// the first word after leading white space, and everything behind it,
// starting with the white space that ended the word. A line of white space
// only gives an empty word and an empty rest.
struct RecordText {
  std::string_view tag;
  std::string_view rest;
};

constexpr RecordText SplitRecord(std::string_view line) {
  const std::string_view from_word = SkipSpace(line);
  std::size_t end = 0;
  while (end < from_word.size() && !IsSpace(from_word[end])) ++end;
  return {from_word.substr(0, end), from_word.substr(end)};
}

// Whether `word` is one of the tags.
constexpr bool IsTag(std::string_view word) {
  for (std::string_view tag : kTags) {
    if (word == tag) return true;
  }
  return false;
}

// Whether `text` holds a factory part: a line whose first word (behind white
// space, before any zero byte) is kFactoryNameTag. A reader's quote check
// examines the first line that is neither empty nor a version record, which
// stands at or before that line: so a line added behind the whole of such a
// text leaves the answer of every quote check as it was.
constexpr bool HoldsFactoryPart(std::string_view text) {
  text = SkipByteOrderMark(text);
  while (!text.empty()) {
    const std::size_t feed = text.find(kLineEnd);
    std::string_view line = text.substr(0, feed);
    line = line.substr(0, line.find('\0'));
    if (SplitRecord(line).tag == kFactoryNameTag) return true;
    if (feed == std::string_view::npos) break;
    text.remove_prefix(feed + 1);
  }
  return false;
}

// --- Values ------------------------------------------------------------------

// The position of the first byte among the first `limit` bytes at `text`
// that is a control byte (the terminating zero and tab included), a double
// quote or 0x7f; `limit` when there is none. Reads no byte at or beyond
// `limit`. Values are scanned a machine word at a time: every byte of the
// word is tested at once for the three kinds (below 0x20, equal to 0x22,
// equal to 0x7f), and the lowest byte that tests true is the first such byte
// (a false hit can only stand above a true one, where a borrow ran on).
inline std::size_t FirstStop(const char* text, std::size_t limit) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    using Word = std::uintptr_t;
    constexpr Word kOnes = ~Word{0} / 0xff;
    constexpr Word kHigh = kOnes * 0x80;
    for (; i + sizeof(Word) <= limit; i += sizeof(Word)) {
      Word w;
      std::memcpy(&w, text + i, sizeof w);
      const Word quote = w ^ (kOnes * static_cast<unsigned char>(kQuote));
      const Word del = w ^ (kOnes * 0x7f);
      const Word hits =
          (((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((del - kOnes) & ~del)) & kHigh;
      if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    }
  }
  for (; i < limit; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == kQuote || byte == 0x7f) return i;
  }
  return limit;
}

// What a value holds, from one scan of it.
struct ValueBytes {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Its length: the bytes before its terminating zero, or `limit`.
  std::size_t size = 0;
  // A zero byte ended it within the limit.
  bool terminated = false;
  // It holds a double quote.
  bool quote = false;
  // It holds a line feed or a carriage return.
  bool line_break = false;
  // The position of its first control byte but tab (line breaks included);
  // kNone when it has none.
  std::size_t first_control = kNone;

  // Written as it is between two double quotes whatever the text: no double
  // quote, no control byte but tab.
  bool plain() const { return !quote && first_control == kNone; }
};

// Scans the value at `text` up to its terminating zero, reading at most
// `limit` bytes.
inline ValueBytes ScanValue(const char* text, std::size_t limit) {
  ValueBytes value;
  std::size_t at = 0;
  while (true) {
    at += FirstStop(text + at, limit - at);
    if (at == limit) break;
    const char byte = text[at];
    if (byte == '\0') {
      value.terminated = true;
      break;
    }
    if (byte == kQuote) {
      value.quote = true;
    } else if (byte != '\t') {
      value.line_break = value.line_break || IsLineBreak(byte);
      if (value.first_control == ValueBytes::kNone) value.first_control = at;
    }
    ++at;
  }
  value.size = at;
  return value;
}

// How a value goes into the text: between two double quotes as it is; as
// QV_addQuotes gives it, when it holds a double quote (whose quoting is that
// function's rule); or not at all, when it holds a line feed or a carriage
// return, which would split its record. Every other byte goes in as it is,
// in plain and encrypted text alike: an encrypted text that holds a factory
// part, and so a value, carries its integrity record.
enum class Shape { kPlain, kQuoted, kUnwritable };

constexpr Shape ShapeOf(const ValueBytes& value) {
  if (value.line_break) return Shape::kUnwritable;
  return value.quote ? Shape::kQuoted : Shape::kPlain;
}

}  // namespace varez::mapfile::format

#endif  // VAREZ_MAPFILE_FORMAT_H
