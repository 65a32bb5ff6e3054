// What Write writes, Read reads back: random documents with every kind of
// byte the records can hold, plain and encrypted.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mapfile_support.h"
#include "varez/outside/rirarav.h"

namespace mapfile_test {
namespace {

class RandomDocuments {
 public:
  // Values for plain text hold every byte but the zero byte and the line
  // breaks; for encrypted text no control byte but tab either.
  RandomDocuments(unsigned seed, bool plain) : random_(seed), plain_(plain) {}

  std::vector<FactoryValues> Next() {
    std::vector<FactoryValues> factories;
    std::set<std::pair<std::string, std::string>> identities;
    for (int n = Between(0, 6); n > 0; --n) {
      FactoryValues factory;
      factory.name = Text(99);
      factory.cell_name = Chance(2) ? "" : Text(99);
      if (!identities.insert({factory.name, factory.cell_name}).second) continue;
      factory.path = Text(511);
      factory.hint = Chance(2) ? "" : Text(99);
      factory.support_alternate = Chance(2);
      std::set<std::string> names;
      for (int k = Chance(5) ? 0 : Between(1, 4); k > 0; --k) {
        LibPartValues part;
        part.name = Text(99);
        if (!names.insert(part.name).second) continue;
        part.subseries = Text(99);
        part.select = Chance(2);
        part.user = Chance(2);
        part.obsolete = Chance(2);
        part.generic_path = Text(511);
        part.path = Text(511);
        part.vendor_code = Text(99);
        factory.parts.push_back(part);
      }
      factories.push_back(factory);
    }
    return factories;
  }

  unsigned Version() { return static_cast<unsigned>(random_()); }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int one_in) { return Between(1, one_in) == 1; }

  // Empty, short, or at the field's full length; bytes of every kind a value
  // can be written with.
  std::string Text(std::size_t longest) {
    static const std::string kSpecial = " \t\"\\/.:_-";
    std::size_t length = 0;
    switch (Between(0, 5)) {
      case 0:
        length = 0;
        break;
      case 1:
        length = longest;
        break;
      default:
        length = static_cast<std::size_t>(Between(1, 12));
        break;
    }
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      char c;
      switch (Between(0, 3)) {
        case 0:
          c = kSpecial[Between(0, kSpecial.size() - 1)];
          break;
        case 1:
          c = static_cast<char>(Between(0x80, 0xff));
          break;
        case 2:
          c = static_cast<char>(Between(1, 0x7f));
          break;
        default:
          c = static_cast<char>(Between('a', 'z'));
          break;
      }
      // A line break cannot be written (it would split its record), nor,
      // into encrypted text, any other control byte but tab.
      const bool control = (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f;
      if (c == '\n' || c == '\r' || (control && !plain_)) c = 'n';
      text += c;
    }
    return text;
  }

  std::mt19937 random_;
  bool plain_;
};

std::string FixedPath(const std::string& path) {
  std::vector<char> chars = Chars(path);
  QV_FixPathDelimiters(chars.data());
  return chars.data();
}

// What a read gives back of a written document: the fields the format does
// not carry are gone, a factory part without library parts is not read.
std::vector<FactoryValues> AsReadBack(const std::vector<FactoryValues>& written) {
  std::vector<FactoryValues> read;
  for (FactoryValues factory : written) {
    if (factory.parts.empty()) continue;
    factory.hint.clear();
    factory.support_alternate = false;
    for (LibPartValues& part : factory.parts) {
      if (part.subseries.empty()) part.subseries = "NoSeries";
      part.generic_path = FixedPath(part.generic_path);
      part.path = FixedPath(part.path);
    }
    read.push_back(factory);
  }
  return read;
}

void RoundTrip(bool encrypted, unsigned seed) {
  TempDir dir;
  std::unique_ptr<TestKey> key(encrypted ? new TestKey(dir) : nullptr);
  RandomDocuments documents(seed, !encrypted);
  const std::vector<char> path = Chars(dir.File("round.map"));
  for (int round = 0; round < 150; ++round) {
    const std::vector<FactoryValues> factories = documents.Next();
    OwnedDocument written;
    for (const FactoryValues& factory : factories) written.Add(factory);
    written->SetVersion(documents.Version());
    std::vector<char> file = path;
    ASSERT_TRUE(written->Write(file.data(), false, encrypted)) << "round " << round;

    OwnedDocument read;
    ASSERT_EQ(read->Read(file.data(), encrypted), EQV_RM_Success) << "round " << round;
    EXPECT_EQ(read->GetVersion(), written->GetVersion());
    ASSERT_EQ(Snapshot(*read), AsReadBack(factories)) << "round " << round;
  }
}

TEST(RoundTrip, PlainFilesGiveBackTheSameRecords) { RoundTrip(false, 1); }

TEST(RoundTrip, EncryptedFilesGiveBackTheSameRecords) { RoundTrip(true, 2); }

}  // namespace
}  // namespace mapfile_test
