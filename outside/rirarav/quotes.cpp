// Quoting and tokens: the two halves of how a text value crosses a line of a
// mapping file.
#include <string_view>

#include "mapfile/token_scan.h"
#include "varez/outside/rirarav.h"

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
  const bool whole =
      varez::mapfile::ForEachToken(text, scratch, [&tokens, &count](std::string_view token) {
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
