// Taking a factory part out of a document.
#include <gtest/gtest.h>

#include <vector>

#include "mapfile_support.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"

namespace mapfile_test {
namespace {

// A factory part that notes its destruction.
class NotedFactoryPart : public QV_MapFPart {
 public:
  NotedFactoryPart(const char* name, int& destroyed)
      : QV_MapFPart(Chars(name).data(), Chars("").data(), Chars("").data(), false),
        destroyed_(destroyed) {}
  ~NotedFactoryPart() override { ++destroyed_; }

 private:
  int& destroyed_;
};

std::vector<char> A = Chars("A"), B = Chars("B"), kNoCell = Chars("");

TEST(Remove, UnknownFactoryPartChangesNothing) {
  OwnedDocument document;
  FactoryValues a;
  a.name = "A";
  document.Add(a);
  EXPECT_EQ(document->Remove(B.data(), kNoCell.data(), true), EQV_RM_Failure);
  EXPECT_EQ(document->GetNumOfFactoryParts(), 1);
  EXPECT_EQ(document->Get_List().entries(), 1u);
}

TEST(Remove, TakesThePartOutWithOrWithoutDestroyingIt) {
  for (bool destroy : {false, true}) {
    int destroyed = 0;
    OwnedDocument document;
    auto* a = new NotedFactoryPart("A", destroyed);
    auto* list = new QV_MapLibList;
    document->Insert(a, list);
    FactoryValues b;
    b.name = "B";
    document.Add(b);

    EXPECT_EQ(document->Remove(A.data(), kNoCell.data(), destroy), EQV_RM_Success);
    EXPECT_EQ(destroyed, destroy ? 1 : 0);
    EXPECT_EQ(document->GetFactoryPart(A.data(), kNoCell.data()), nullptr);
    EXPECT_EQ(document->GetPartLibList(A.data(), kNoCell.data()), nullptr);
    EXPECT_EQ(document->GetNumOfFactoryParts(), 1);
    EXPECT_EQ(document->Get_List().entries(), 1u);
    EXPECT_EQ(list->Entries(), 0) << "the library list is not destroyed";
    delete list;
    if (!destroy) delete a;
  }
}

// What Remove with `destroy` does when the writing order holds the found
// record, an equal twin of it, both or neither: the very record leaves the
// list when it is there (so a destroyed record never stays behind), an
// equal one is taken out in its place, and a record that is in no list is
// taken out of the dictionary only, never destroyed.
TEST(Remove, DestroysOnlyWhatLeavesBothCollections) {
  struct Case {
    const char* label;
    bool twin_in_list;
    bool found_in_list;
    int destroyed;
    std::size_t left;
  };
  const Case cases[] = {
      {"the very record leaves the list, behind an equal twin", true, true, 1, 1},
      {"an equal twin in the list is taken out in its place", true, false, 1, 0},
      {"a part only in the dictionary is never destroyed", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    int destroyed = 0;
    OwnedDocument document;
    auto* found = new NotedFactoryPart("A", destroyed);
    auto* list = new QV_MapLibList;
    document->Insert(found, list);
    auto* twin = new NotedFactoryPart("A", destroyed);  // equal, not in the dictionary
    QVS_List order;
    if (c.twin_in_list) order.insert(twin);
    if (c.found_in_list) order.insert(found);
    document->Set_List(order);

    ASSERT_EQ(document->Remove(A.data(), kNoCell.data(), true), EQV_RM_Success) << c.label;
    EXPECT_EQ(destroyed, c.destroyed) << c.label;
    EXPECT_EQ(document->GetNumOfFactoryParts(), 0) << c.label;
    QVS_List left = document->Get_List();
    ASSERT_EQ(left.entries(), c.left) << c.label;
    if (c.left == 1) {
      EXPECT_EQ(left.at(0), twin) << c.label;
    }

    if (c.left == 0) delete twin;
    if (c.destroyed == 0) delete found;
    delete list;
  }
}

}  // namespace
}  // namespace mapfile_test
