/*
 * Tests QVS_List and its iterator: insertion order, search by equality or by address, copying, and
 * clearing with or without destroying the elements. The list holds plain pointers, so most
 * elements are local variables that must outlive it and must not be destroyed through it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/collections/test_objects.h"

namespace {

std::string walk(QVS_List& list) {
  std::string out;
  QVS_List_Iterator it(list);
  while (QVS_Obj* o = it()) out += text_of(o);
  return out;
}

TEST(QvsList, KeepsInsertionOrderAndFindsByEquality) {
  // a1 and a2 are equal but separate objects, which lets the test tell equality searches from
  // reference searches.
  Named a1("a"), b("b"), a2("a");
  QVS_List list;
  EXPECT_EQ(list.insert(&a1), &a1);
  list.insert(&b);
  list.append(&a2);
  EXPECT_EQ(list.insert(nullptr), nullptr);
  EXPECT_EQ(list.entries(), 3u);
  EXPECT_EQ(walk(list), "aba");

  Named probe("a");
  EXPECT_EQ(list.find(&probe), &a1);
  EXPECT_TRUE(list.contains(&probe));
  EXPECT_EQ(list.occurrencesOf(&probe), 2u);
  EXPECT_EQ(list.findReference(&probe), nullptr);
  EXPECT_EQ(list.findReference(&a2), &a2);
  EXPECT_EQ(list.get_an_elem(), &a1);

  // remove takes out the first equal element, removeReference the object itself.
  EXPECT_EQ(list.remove(&a2), &a1);
  EXPECT_EQ(walk(list), "ba");
  EXPECT_EQ(list.removeReference(&probe), nullptr);
  EXPECT_EQ(list.removeReference(&a2), &a2);
  EXPECT_EQ(walk(list), "b");
}

TEST(QvsList, CopiesShareElementsAndDestroyNothing) {
  int destroyed = 0;
  // Local objects with a counter: the count is read while both are still alive, so anything above
  // 0 would come from a list.
  Named a("a", 1, &destroyed), b("b", 1, &destroyed);
  {
    QVS_List list;
    list.insert(&a);
    list.insert(&b);
    QVS_List copy(list);
    QVS_List assigned;
    assigned.insert(&b);
    assigned = list;
    EXPECT_EQ(copy.at(0), &a);
    EXPECT_EQ(walk(copy), "ab");
    EXPECT_EQ(walk(assigned), "ab");
    list.clear();
    EXPECT_EQ(list.entries(), 0u);
    EXPECT_EQ(copy.entries(), 2u);
  }
  EXPECT_EQ(destroyed, 0);
}

TEST(QvsList, ClearAndDestroyDestroysEveryElement) {
  int destroyed = 0;
  QVS_List list;
  for (int i = 0; i < 3; ++i) list.insert(new Named("x", 1, &destroyed));
  list.clearAndDestroy();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(list.entries(), 0u);
}

TEST(QvsListIterator, StaysFinishedUntilResetAndSurvivesChanges) {
  Named a("a"), b("b"), c("c");
  QVS_List list;
  list.insert(&a);
  list.insert(&b);
  QVS_List_Iterator it(list);
  EXPECT_EQ(it(), &a);
  EXPECT_EQ(it(), &b);
  EXPECT_EQ(it(), nullptr);
  // A new element behind the finished position must not revive the walk; only reset does.
  list.insert(&c);
  EXPECT_EQ(it(), nullptr) << "a finished walk stays finished";
  it.reset();
  EXPECT_EQ(it(), &a);
  // The iterator has given one element and would go on to the second, which no longer exists.
  list.clear();  // the list shrinks under the iterator
  EXPECT_EQ(it(), nullptr);
}

TEST(QvsList, ApplyVisitsEveryElementInOrder) {
  Named a("a"), b("b");
  QVS_List list;
  list.insert(&a);
  list.insert(&b);
  std::string seen;
  // The lambda captures nothing, so it can serve as a plain function pointer; its state travels
  // through the data argument.
  list.apply([](QVS_Obj* o, void* data) { *static_cast<std::string*>(data) += text_of(o); }, &seen);
  EXPECT_EQ(seen, "ab");
}

}  // namespace
