// The key classes as the headers of the library's first release (1.0.0)
// declared them, when roz_keyprovider had constructors. A host built then is
// rebuilt here from this copy, to show that today's library still serves it.
#ifndef VAREZ_TESTS_ABI_LEGACY_KEYTABLE_1_0_H
#define VAREZ_TESTS_ABI_LEGACY_KEYTABLE_1_0_H

#include <stdint.h>

#include <string>
#include <vector>

class __attribute__((visibility("default"))) roz_keytable {
 public:
  std::vector<std::string> names;
  std::vector<int32_t> numbers;
  std::vector<std::vector<unsigned char> > keys;

  bool find_key(const std::string& name, std::vector<unsigned char>& key) const;
  bool make_key_id(const std::string& name, std::vector<unsigned char>& id) const;
};

class __attribute__((visibility("default"))) roz_keyprovider {
 public:
  const roz_keytable* table;

  roz_keyprovider();
  explicit roz_keyprovider(const roz_keytable* source);

  bool get_key(const std::string& name, std::vector<unsigned char>& key) const;
  bool get_key_id(const std::string& name, std::vector<unsigned char>& id) const;
};

#endif  // VAREZ_TESTS_ABI_LEGACY_KEYTABLE_1_0_H
