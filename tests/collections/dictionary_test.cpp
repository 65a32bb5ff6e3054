/*
 * Tests QVS_Dictionary and its iterator with keys whose hash value the test itself chooses, so
 * collisions can be forced at will. Lookups mostly go through separate probe objects, which shows
 * that equality and not the address decides a match. The dictionary stores plain pointers: a Pool,
 * or the test's own variables, keeps the objects alive through removal and clearing, except where
 * clearAndDestroy is under test. The last cases use real QV_MapPart hashes and an additional key
 * digest.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/collections/test_objects.h"
#include "varez/map_part.h"

namespace {

using Pool = std::vector<std::unique_ptr<Named>>;

// The pool keeps ownership. The returned pointer stays valid when the vector grows, because only
// the unique_ptr moves and not the object.
Named* make(Pool& pool, const std::string& text, unsigned hash) {
  pool.push_back(std::make_unique<Named>(text, hash));
  return pool.back().get();
}

// A null from the iterator ends the walk. The space after each key keeps "1 0 " distinct from "10
// ".
std::string walk(QVS_Dictionary& dictionary) {
  std::string out;
  QVS_Dictionary_Iterator it(dictionary);
  while (QVS_Obj* k = it()) out += text_of(k) + " ";
  return out;
}

TEST(QvsDictionary, FindsKeysAndValuesByEquality) {
  Pool pool;
  QVS_Dictionary d(64);
  Named* k1 = make(pool, "one", 1);
  Named* v1 = make(pool, "v1", 0);
  EXPECT_EQ(d.insertKeyAndValue(k1, v1), k1);
  // Another object with the same text and hash, so a hit cannot come from comparing addresses.
  Named probe("one", 1);
  EXPECT_EQ(d.find(&probe), k1);
  EXPECT_EQ(d.findValue(&probe), v1);
  EXPECT_TRUE(d.contains(&probe));
  // Shares hash value 1 with the held key, so a matching hash alone must not count as a hit.
  Named absent("two", 1);
  EXPECT_EQ(d.find(&absent), nullptr);
  EXPECT_EQ(d.findValue(&absent), nullptr);
  EXPECT_EQ(d.find(nullptr), nullptr);
  EXPECT_EQ(d.insertKeyAndValue(nullptr, v1), nullptr);
}

TEST(QvsDictionary, EqualKeyLeavesTheHeldEntryAsItWas) {
  Pool pool;
  QVS_Dictionary d;
  Named* first = make(pool, "k", 3);
  Named* second = make(pool, "k", 3);
  Named* v1 = make(pool, "v1", 0);
  Named* v2 = make(pool, "v2", 0);
  d.insertKeyAndValue(first, v1);
  // Null reports the refused insert; neither the key nor the value of the held entry is replaced.
  EXPECT_EQ(d.insertKeyAndValue(second, v2), nullptr);
  EXPECT_EQ(d.entries(), 1u);
  EXPECT_EQ(d.find(second), first);
  EXPECT_EQ(d.findValue(second), v1);
}

// Many keys on one hash value, as record hashes of similar names give.
TEST(QvsDictionary, ManyKeysSharingOneHashValueStayDistinct) {
  Pool pool;
  QVS_Dictionary d(64);
  const int n = 5000;
  for (int i = 0; i < n; ++i) {
    // Spreads 5000 keys over the hash values 0, 1 and 2, giving 1667, 1667 and 1666 keys on them.
    Named* k = make(pool, "key" + std::to_string(i), static_cast<unsigned>(i % 3));
    ASSERT_EQ(d.insertKeyAndValue(k, k), k);
  }
  EXPECT_EQ(d.entries(), static_cast<unsigned>(n));
  for (int i = 0; i < n; i += 7) {
    Named probe("key" + std::to_string(i), static_cast<unsigned>(i % 3));
    ASSERT_NE(d.find(&probe), nullptr) << i;
    EXPECT_EQ(text_of(d.findValue(&probe)), probe.text());
  }
  Named wrong_hash("key1", 2);  // equal text, other hash value: not found
  EXPECT_EQ(d.find(&wrong_hash), nullptr);
}

TEST(QvsDictionary, WalksInInsertionOrderAcrossRemovalsAndGrowth) {
  Pool pool;
  QVS_Dictionary d(4);
  std::vector<Named*> keys;
  for (int i = 0; i < 300; ++i) {
    // The product wraps in unsigned arithmetic. The multiplier is odd, so the 300 hash values are
    // all different.
    keys.push_back(make(pool, std::to_string(i), static_cast<unsigned>(i * 2654435761u)));
    d.insertKeyAndValue(keys.back(), nullptr);
  }
  // Remove all but every tenth key; compaction happens along the way.
  for (int i = 0; i < 300; ++i) {
    if (i % 10 != 0) {
      ASSERT_EQ(d.remove(keys[i]), keys[i]);
    }
  }
  // This key went in the loop above. The pool still owns the object, so it can be used as a probe
  // again.
  EXPECT_EQ(d.remove(keys[1]), nullptr);
  // The keys left are 0, 10, ... 290, which makes 30, still in the order they went in.
  std::string expected;
  for (int i = 0; i < 300; i += 10) expected += std::to_string(i) + " ";
  EXPECT_EQ(walk(d), expected);
  EXPECT_EQ(d.entries(), 30u);
  for (int i = 0; i < 300; i += 10) EXPECT_EQ(d.find(keys[i]), keys[i]);
}

TEST(QvsDictionaryIterator, ResetAfterRemoveReachesTheFirstRemainingEntry) {
  Pool pool;
  QVS_Dictionary d;
  for (int i = 0; i < 1000; ++i) d.insertKeyAndValue(make(pool, std::to_string(i), 5), nullptr);
  QVS_Dictionary_Iterator it(d);
  for (int i = 0; i < 1000; ++i) {
    // Each round starts over on a dictionary that has lost its first i entries, all on hash value
    // 5. The walk has to pass over what was removed and land on entry i.
    it.reset();
    QVS_Obj* first = it();
    ASSERT_EQ(text_of(first), std::to_string(i));
    ASSERT_EQ(it.key(), first);
    d.remove(first);
    EXPECT_EQ(it.key(), nullptr) << "a removed entry is no longer current";
  }
  it.reset();
  EXPECT_EQ(it(), nullptr);
  EXPECT_EQ(d.entries(), 0u);
}

TEST(QvsDictionaryIterator, GivesValuesAndStaysSafeWhenTheDictionaryChanges) {
  Pool pool;
  QVS_Dictionary d;
  Named* k = make(pool, "k", 1);
  Named* v = make(pool, "v", 0);
  d.insertKeyAndValue(k, v);
  d.insertKeyAndValue(make(pool, "j", 2), nullptr);
  QVS_Dictionary_Iterator it(d);
  // A new iterator stands before the first entry, so it has no current key yet.
  EXPECT_EQ(it.key(), nullptr);
  EXPECT_EQ(it(), k);
  EXPECT_EQ(it.value(), v);
  // Empties the dictionary while the iterator stands on an entry. The iterator must let go of that
  // entry and then stay at the end.
  d.clear();
  EXPECT_EQ(it.key(), nullptr);
  EXPECT_EQ(it.value(), nullptr);
  EXPECT_EQ(it(), nullptr);
  EXPECT_EQ(it(), nullptr);
}

TEST(QvsDictionary, CopiesShareEntriesAndChangeIndependently) {
  Pool pool;
  QVS_Dictionary d;
  Named* a = make(pool, "a", 1);
  Named* b = make(pool, "b", 2);
  d.insertKeyAndValue(a, b);
  QVS_Dictionary copy(d);
  QVS_Dictionary assigned;
  // Gives the target an entry of its own, so the assignment has to replace contents and not merge
  // them. Afterwards b is present only as the value of a, and find looks at keys.
  assigned.insertKeyAndValue(b, nullptr);
  assigned = d;
  // Changing the source last shows that neither the copy nor the assigned dictionary depends on
  // its entries.
  d.remove(a);
  EXPECT_EQ(copy.findValue(a), b);
  EXPECT_EQ(assigned.findValue(a), b);
  EXPECT_EQ(assigned.find(b), nullptr);
  EXPECT_EQ(d.entries(), 0u);
}

TEST(QvsDictionary, ClearAndDestroyDestroysEachObjectOnce) {
  int destroyed = 0;
  QVS_Dictionary d;
  // One value under two keys. Three keys and one value make 4 destructions; going entry by entry
  // would destroy the value twice.
  Named* shared_value = new Named("v", 0, &destroyed);
  d.insertKeyAndValue(new Named("a", 1, &destroyed), shared_value);
  d.insertKeyAndValue(new Named("b", 2, &destroyed), shared_value);
  d.insertKeyAndValue(new Named("c", 3, &destroyed), nullptr);
  d.clearAndDestroy();
  EXPECT_EQ(destroyed, 4);
  EXPECT_EQ(d.entries(), 0u);
}

TEST(QvsObj, DefaultsAreIdentityBased) {
  QVS_Obj a, b;
  EXPECT_TRUE(a.isEqual(&a));
  EXPECT_FALSE(a.isEqual(&b));
  EXPECT_EQ(a.copy(), nullptr);
  EXPECT_EQ(a.compareTo(&a), 0);
  // Which of the two objects comes first is not fixed, only that the two directions give opposite,
  // nonzero results.
  EXPECT_EQ(a.compareTo(&b), -b.compareTo(&a));
  EXPECT_NE(a.compareTo(&b), 0);
  // The default hash and equality follow identity: a dictionary finds an
  // object by itself only (two small objects may share a hash value).
  QVS_Dictionary d;
  d.insertKeyAndValue(&a, &b);
  EXPECT_EQ(d.find(&a), &a);
  EXPECT_EQ(d.findValue(&a), &b);
  EXPECT_EQ(d.find(&b), nullptr);
}

// Equal hash values are common among real names ("abab" and "cdcd" both hash
// to 0): taking out one of several keys of one value, the last one among
// them included, and adding another keeps every other key where it was.
TEST(QvsDictionary, KeysSharingAHashSurviveTheRemovalOfAnyOfThemAndANewOne) {
  const std::vector<std::string> names = {"abab", "cdcd", "efef", "ghgh"};
  for (std::size_t removed = 0; removed < names.size(); ++removed) {
    // Declared before the dictionary, so the parts outlive it.
    std::vector<std::unique_ptr<QV_MapPart>> parts;
    QVS_Dictionary d;
    for (const std::string& name : names) {
      // The constructor takes a writable char pointer, so the const name is copied first.
      std::string text = name;
      parts.push_back(std::make_unique<QV_MapPart>(text.data()));
      // The test depends on every name sharing one hash value; if the hash function changes, new
      // names are needed here.
      ASSERT_EQ(parts.back()->hash(), 0u) << name;
      d.insertKeyAndValue(parts.back().get(), parts.back().get());
    }
    EXPECT_EQ(d.remove(parts[removed].get()), parts[removed].get());
    std::string added_name = "ijij";
    QV_MapPart added(added_name.data());
    ASSERT_EQ(added.hash(), 0u);
    EXPECT_EQ(d.insertKeyAndValue(&added, &added), &added);
    // One of four keys went and one came, so the count is back at four.
    EXPECT_EQ(d.entries(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string text = names[i];
      QV_MapPart probe(text.data());
      // Only the removed name may miss. Every other name must still lead to its own part, not to
      // another part with the same hash.
      EXPECT_EQ(d.findValue(&probe), i == removed ? nullptr : parts[i].get())
          << names[i] << " after " << names[removed] << " was taken out";
    }
    QV_MapPart probe(added_name.data());
    EXPECT_EQ(d.findValue(&probe), &added) << "after " << names[removed] << " was taken out";
    // And once more: the newest key goes, another comes.
    EXPECT_EQ(d.remove(&added), &added);
    std::string last_name = "klkl";
    QV_MapPart last(last_name.data());
    EXPECT_EQ(d.insertKeyAndValue(&last, &last), &last);
    QV_MapPart last_probe(last_name.data());
    EXPECT_EQ(d.findValue(&last_probe), &last);
    EXPECT_EQ(d.findValue(&probe), nullptr);
    EXPECT_EQ(d.entries(), names.size());
  }
}

}  // namespace

namespace {

// A second hash taken from the text, so equal keys get equal digests. The cast is unchecked: set
// it only on dictionaries whose keys are Named.
unsigned text_digest(const QVS_Obj* key) {
  return static_cast<unsigned>(std::hash<std::string>()(static_cast<const Named*>(key)->text()));
}

TEST(QvsDictionary, DigestKeepsCrowdedHashValuesApartAndIsCarriedByCopies) {
  Pool pool;
  QVS_Dictionary d;
  // Some keys go in before the digest is set: they must be found after it.
  for (int i = 0; i < 100; ++i)
    d.insertKeyAndValue(make(pool, "k" + std::to_string(i), 9), nullptr);
  d.setKeyDigest(&text_digest);
  for (int i = 100; i < 3000; ++i) {
    ASSERT_NE(d.insertKeyAndValue(make(pool, "k" + std::to_string(i), 9), nullptr), nullptr);
  }
  // k42 went in before the digest was set, so refusing its equal shows that the earlier entries
  // are still recognized.
  Named again("k42", 9);
  EXPECT_EQ(d.insertKeyAndValue(&again, nullptr), nullptr) << "an equal key is still refused";
  QVS_Dictionary copy(d);
  // Steps of 13 reach keys from before the digest (0 to 91) as well as after it (104 onwards).
  for (int i = 0; i < 3000; i += 13) {
    Named probe("k" + std::to_string(i), 9);
    ASSERT_NE(d.find(&probe), nullptr) << i;
    ASSERT_NE(copy.find(&probe), nullptr) << i;
  }
  Named probe("k7", 9);
  EXPECT_EQ(text_of(d.remove(&probe)), "k7");
  EXPECT_EQ(d.find(&probe), nullptr);
  EXPECT_EQ(d.entries(), 2999u);
  // Taking the digest away must leave the held keys reachable by hash and equality alone.
  d.setKeyDigest(nullptr);
  Named other("k8", 9);
  EXPECT_NE(d.find(&other), nullptr);
}

}  // namespace
