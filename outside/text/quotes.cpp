// Quoting and tokens: the two halves of how a text value crosses a line of a
// mapping file.
#include "outside/text/tokens.h"
#include "varez/outside/rirarav.h"

std::string QV_addQuotes(const char* text) {
  std::string quoted;
  quoted.push_back('"');
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    if (*p == '"') quoted.push_back('"');
    quoted.push_back(*p);
  }
  quoted.push_back('"');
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
