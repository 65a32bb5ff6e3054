// Quoting and tokens: the two halves of how a text value crosses a line of a
// mapping file.
#include "outside/text/tokens.h"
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

bool QV_getTokensUnderQuotes(std::string& text, std::vector<std::string>& tokens) {
  tokens.clear();
  std::string scratch;
  bool whole = varez::text::for_each_token(
      text, scratch, [&tokens](std::string_view token) { tokens.emplace_back(token); });
  if (!whole) tokens.clear();
  return whole;
}
