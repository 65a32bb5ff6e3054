#include "printable.h"

#include <cstdio>

#include "varez/outside/rirarav.h"

namespace varez_tool {

std::string Printable(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string Quoted(const std::string& text) { return Printable(QV_addQuotes(text.c_str())); }

std::string FactoryLabel(const std::string& name, const std::string& cell) {
  if (cell.empty()) return Quoted(name);
  return Quoted(name) + " cell " + Quoted(cell);
}

}  // namespace varez_tool
