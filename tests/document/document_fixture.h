// Records for document tests that note their own destruction, so a test can
// tell which records an operation destroyed and how often.
#ifndef VAREZ_TESTS_DOCUMENT_FIXTURE_H
#define VAREZ_TESTS_DOCUMENT_FIXTURE_H

#include <map>
#include <string>

#include "varez/document.h"

namespace varez_test {

// How many times each object was destroyed, by address.
struct Destructions {
  std::map<const void*, int> count;
  int Of(const void* object) const {
    auto it = count.find(object);
    return it == count.end() ? 0 : it->second;
  }
  int Total() const {
    int total = 0;
    for (const auto& entry : count) total += entry.second;
    return total;
  }
};

class CountedFactoryPart : public QV_MapFPart {
 public:
  CountedFactoryPart(Destructions& log, const std::string& name, const std::string& cell,
                     const std::string& path = "")
      : QV_MapFPart(Copy(name).data(), Copy(cell).data(), Copy(path).data(), false), log_(log) {}
  ~CountedFactoryPart() override { ++log_.count[this]; }

 private:
  static std::string Copy(const std::string& s) { return s; }
  Destructions& log_;
};

class CountedLibList : public QV_MapLibList {
 public:
  explicit CountedLibList(Destructions& log) : log_(log) {}
  ~CountedLibList() override { ++log_.count[this]; }

 private:
  Destructions& log_;
};

class CountedLibPart : public QV_MapLibPart {
 public:
  CountedLibPart(Destructions& log, const std::string& name)
      : QV_MapLibPart(Copy(name).data(), nullptr, false, nullptr, false, false), log_(log) {}
  ~CountedLibPart() override { ++log_.count[this]; }

 private:
  static std::string Copy(const std::string& s) { return s; }
  Destructions& log_;
};

inline std::string NameOf(const QV_MapPart* part) {
  char buffer[QV_MAP_NAME_SIZE];
  part->GetName(buffer);
  return buffer;
}

}  // namespace varez_test

#endif  // VAREZ_TESTS_DOCUMENT_FIXTURE_H
