// The token rules of a mapping file's values (blanks, quotes, doubled
// quotes) over a string_view, without allocating per token. The reader splits
// values in place with it; the infrastructure stand-in's
// QV_getTokensUnderQuotes hands out the same tokens as a vector of strings.
#ifndef VAREZ_MAPFILE_TOKEN_SCAN_H
#define VAREZ_MAPFILE_TOKEN_SCAN_H

#include <cstddef>
#include <string>
#include <string_view>

#include "mapfile/format.h"

namespace varez::mapfile {

// Calls `emit(std::string_view token)` for each token of `text`, in order.
// A token view points into `text` when the token is a plain stretch of it, or
// into `scratch` when quotes had to be taken out; it is valid until the next
// call of `emit`. Returns false, after emitting the tokens before it, when a
// quoted stretch is not closed.
template <class Emit>
bool ForEachToken(std::string_view text, std::string& scratch, Emit&& emit) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (true) {
    while (i < n && format::IsBlank(text[i])) ++i;
    if (i == n) return true;
    // Fast path: a bare word, or a word that is exactly one quoted stretch
    // without doubled quotes; its view points into `text`.
    const std::size_t start = i;
    if (text[i] == format::kQuote) {
      std::size_t close = text.find(format::kQuote, i + 1);
      if (close == std::string_view::npos) return false;
      if (close + 1 == n || format::IsBlank(text[close + 1])) {
        emit(text.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
    } else {
      while (i < n && !format::IsBlank(text[i]) && text[i] != format::kQuote) ++i;
      if (i == n || format::IsBlank(text[i])) {
        emit(text.substr(start, i - start));
        continue;
      }
      i = start;
    }
    // General path: quoted stretches joined to other text, doubled quotes.
    scratch.clear();
    bool quoted = false;
    for (; i < n; ++i) {
      char c = text[i];
      if (quoted) {
        if (c != format::kQuote) {
          scratch.push_back(c);
        } else if (i + 1 < n && text[i + 1] == format::kQuote) {
          scratch.push_back(format::kQuote);
          ++i;
        } else {
          quoted = false;
        }
      } else if (c == format::kQuote) {
        quoted = true;
      } else if (format::IsBlank(c)) {
        break;
      } else {
        scratch.push_back(c);
      }
    }
    if (quoted) return false;
    emit(std::string_view(scratch));
  }
}

// The tokens of one text, split as QV_getTokensUnderQuotes splits it: their
// number, and views of the first kKept of them. A view points into the text
// split or into storage of this object; it is valid until the next Split or
// until that text changes. The storage is kept from one Split to the next,
// so splitting many texts with one object does not allocate.
class TokenSplit {
 public:
  static constexpr std::size_t kKept = 5;

  // Splits `text`. False, with no tokens, when a quoted stretch is not
  // closed.
  bool Split(std::string_view text) {
    count_ = 0;
    const bool whole = ForEachToken(text, scratch_, [this](std::string_view token) {
      if (count_ < kKept) {
        if (token.data() == scratch_.data()) {
          // The scratch text is reused by the next token: keep a copy.
          owned_[count_].assign(token.data(), token.size());
          token = owned_[count_];
        }
        tokens_[count_] = token;
      }
      ++count_;
    });
    if (!whole) count_ = 0;
    return whole;
  }

  // The number of tokens, kept or not.
  std::size_t count() const { return count_; }
  // Token `index`; `index` must be below both count() and kKept.
  std::string_view operator[](std::size_t index) const { return tokens_[index]; }

 private:
  std::string_view tokens_[kKept];
  std::string owned_[kKept];
  std::string scratch_;
  std::size_t count_ = 0;
};

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_TOKEN_SCAN_H
