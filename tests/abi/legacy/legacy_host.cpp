// A host compiled against the first release's headers, linked with today's
// library: its key providers are made by the constructors of that release.
// Exit status 0 when they work as they did.
#include <iostream>

#include "keytable_1_0.h"

int main() {
  roz_keytable table;
  table.names.push_back("legacy");
  table.numbers.push_back(1);
  table.keys.push_back(std::vector<unsigned char>(16, 0x5a));

  roz_keyprovider none;
  roz_keyprovider provider(&table);
  std::vector<unsigned char> key, id;
  const bool ok = none.table == 0 && !none.get_key("legacy", key) && provider.table == &table &&
                  provider.get_key("legacy", key) && key == table.keys[0] &&
                  provider.get_key_id("legacy", id) && id.size() == 32;
  if (!ok) std::cerr << "legacy host: the first release's key providers do not work\n";
  return ok ? 0 : 1;
}
