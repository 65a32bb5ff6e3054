// Quoting and tokens: the two halves of how a text value crosses a line of a
// mapping file.
#include <string_view>

#include "varez/outside/rirarav.h"

// The tokenizer, over a string_view and without allocating per token.
namespace {

bool IsTokenBlank(char c) { return c == ' ' || c == '\t'; }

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
    while (i < n && IsTokenBlank(text[i])) ++i;
    if (i == n) return true;
    // Fast path: a bare word, or a word that is exactly one quoted stretch
    // without doubled quotes; its view points into `text`.
    const std::size_t start = i;
    if (text[i] == '"') {
      std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      if (close + 1 == n || IsTokenBlank(text[close + 1])) {
        emit(text.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
    } else {
      while (i < n && !IsTokenBlank(text[i]) && text[i] != '"') ++i;
      if (i == n || IsTokenBlank(text[i])) {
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
        if (c != '"') {
          scratch.push_back(c);
        } else if (i + 1 < n && text[i + 1] == '"') {
          scratch.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (IsTokenBlank(c)) {
        break;
      } else {
        scratch.push_back(c);
      }
    }
    if (quoted) return false;
    emit(std::string_view(scratch));
  }
}

}  // namespace

std::string QV_addQuotes(const char* text) {
  std::string_view rest = text != nullptr ? text : "";
  std::string quoted;
  quoted.reserve(rest.size() + 2);
  quoted.push_back('"');
  // Copy stretch by stretch; every double quote inside is doubled.
  for (std::size_t quote = rest.find('"'); quote != std::string_view::npos;
       quote = rest.find('"')) {
    quoted.append(rest.substr(0, quote + 1)).push_back('"');
    rest.remove_prefix(quote + 1);
  }
  quoted.append(rest).push_back('"');
  return quoted;
}

// The token strings already in `tokens` are assigned, not made anew, so a
// caller that splits many values with one vector keeps their storage.
bool QV_getTokensUnderQuotes(std::string& text, std::vector<std::string>& tokens) {
  std::size_t count = 0;
  std::string scratch;  // only for tokens whose quotes must be taken out
  const bool whole = ForEachToken(text, scratch, [&tokens, &count](std::string_view token) {
    if (count == tokens.size()) {
      tokens.emplace_back(token);
    } else {
      tokens[count].assign(token.data(), token.size());
    }
    ++count;
  });
  tokens.resize(whole ? count : 0);
  return whole;
}
