/*
 * Gives tests control over the keys of the process and a one-call way to write a file. Entries
 * become a key table, which ConfiguredKeys installs; ConfiguredKeys and NoKeys both act on the
 * same process-wide state. The end of either clears all keys instead of restoring earlier ones, so
 * nested scopes do not stack.
 */
#include "stream_support.h"

#include <cstdint>
#include <stdexcept>

#include "portable.h"
#include "varez/keys.h"
#include "varez/streams.h"

namespace streams_test {

roz_keytable Table(const Entries& entries) {
  roz_keytable table;
  for (const auto& [name, hex] : entries) {
    table.names.push_back(name);
    // The size is read before the push, so the first entry gets 1, the second 2.
    table.numbers.push_back(static_cast<int32_t>(table.numbers.size() + 1));
    const std::string key = FromHex(hex);
    table.keys.emplace_back(key.begin(), key.end());
  }
  return table;
}

ConfiguredKeys::ConfiguredKeys(const Entries& entries) {
  std::string error;
  if (!varez::InstallKeyTable(Table(entries), &error)) throw std::runtime_error(error);
}

ConfiguredKeys::~ConfiguredKeys() { varez::ClearKeys(); }

NoKeys::NoKeys() {
  varez_test::SetEnvironment("VAREZ_KEY_FILE", "");
  varez::ClearKeys();
}

NoKeys::~NoKeys() {
  varez_test::SetEnvironment("VAREZ_KEY_FILE", "");
  varez::ClearKeys();
}

EQV_File_RetVal Write(const std::string& path, const std::string& text, bool encrypted) {
  roz_oefstream stream;
  std::vector<char> name = Chars(path);
  const EQV_File_RetVal opened = QV_OpenFile(name.data(), EQV_OpenFile_Write, stream, encrypted);
  if (opened != EQV_File_Success) return opened;
  stream << text;
  return QV_CloseFile(stream);
}

}  // namespace streams_test
