// Lines of mapping text and the version record's number, scanned in place.
// These reproduce what the standard streams do to the same text in the
// classic locale (a getline per line, an unsigned extraction), without a
// stream; a record's words are split by format::SplitRecord.
#ifndef VAREZ_MAPFILE_TEXT_SCAN_H
#define VAREZ_MAPFILE_TEXT_SCAN_H

#include <bit>
#include <cstring>
#include <string_view>

// The line scan uses SSE2 where the processor has it (platform/simd.h).
#include "platform/simd.h"
#if defined(VAREZ_HAS_SSE2)
#include <emmintrin.h>
#endif

namespace varez::mapfile {

// The first line feed or zero byte in [from, end), or end. One pass finds
// both, so that a text needs no scan for zero bytes of its own.
VAREZ_SSE2_FUNCTION
inline const char* FindLineFeedOrZero(const char* from, const char* end) {
#if defined(VAREZ_HAS_SSE2)
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (end - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, feed), _mm_cmpeq_epi8(bytes, zero)));
    if (found != 0) return from + std::countr_zero(static_cast<unsigned>(found));
    from += 16;
  }
#endif
  while (from < end && *from != '\n' && *from != '\0') ++from;
  return from;
}

// Walks text one line at a time. A line ends before its line feed or at the
// end of the text; a final line feed opens no further line. A zero byte
// ends the line's content (as a copy of the line into a C string would),
// though the next line still starts after the line feed.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  // The next line, and false at the end of the text.
  bool Next(std::string_view& line) {
    if (position_ >= text_.size()) return false;
    const char* start = text_.data() + position_;
    const char* end = text_.data() + text_.size();
    const char* stop = FindLineFeedOrZero(start, end);
    const char* feed = stop;
    if (stop != end && *stop == '\0') {
      const void* found = std::memchr(stop, '\n', static_cast<std::size_t>(end - stop));
      feed = found ? static_cast<const char*>(found) : end;
    }
    position_ = static_cast<std::size_t>(feed - text_.data()) + (feed != end ? 1 : 0);
    ++line_number_;
    line = std::string_view(start, static_cast<std::size_t>(stop - start));
    whole_ = std::string_view(start, static_cast<std::size_t>(feed - start));
    return true;
  }

  // 1-based number of the line Next returned last.
  unsigned LineNumber() const { return line_number_; }

  // That line as it stands in the text, zero bytes and what follows them
  // included.
  std::string_view WholeLine() const { return whole_; }

 private:
  std::string_view text_;
  std::string_view whole_;
  std::size_t position_ = 0;
  unsigned line_number_ = 0;
};

// The "Version:" record's number, taken as a standard input stream's
// unsigned extraction takes it, so that odd numbers in old files keep
// meaning what they always meant.
// Does to `value` what `stream >> value` does when the stream (classic
// locale, decimal) stands at the start of `text`:
// - white space is skipped; when nothing follows, `value` is left unchanged;
// - an optional sign, then decimal digits up to the first other character;
// - no digits give 0; more than 32 bits give the largest unsigned value;
// - a minus sign negates in unsigned arithmetic ("-1" gives 4294967295).
void ExtractUnsignedAsStream(std::string_view text, unsigned int& value);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_TEXT_SCAN_H
