// Small collectable objects for the collection tests.
#ifndef VAREZ_TESTS_COLLECTIONS_TEST_OBJECTS_H
#define VAREZ_TESTS_COLLECTIONS_TEST_OBJECTS_H

#include <string>

#include "varez/outside/vorridezo.h"

// Equal by text; the hash is chosen by the test, so that many keys can share
// one value.
class Named : public QVS_Obj {
 public:
  explicit Named(std::string text, unsigned hash_value = 7, int* destroyed = nullptr)
      : text_(std::move(text)), hash_(hash_value), destroyed_(destroyed) {}
  ~Named() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }
  unsigned hash() const override { return hash_; }
  int isEqual(const QVS_Obj* other) const override {
    return static_cast<const Named*>(other)->text_ == text_ ? 1 : 0;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  unsigned hash_;
  int* destroyed_;
};

inline std::string text_of(QVS_Obj* o) {
  return o == nullptr ? std::string("<null>") : static_cast<Named*>(o)->text();
}

#endif  // VAREZ_TESTS_COLLECTIONS_TEST_OBJECTS_H
