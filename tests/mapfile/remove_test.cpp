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

TEST(Remove, TakesTheVeryRecordOutOfTheListWhenAnEqualOneStandsBeforeIt) {
  int destroyed = 0;
  OwnedDocument document;
  auto* found = new NotedFactoryPart("A", destroyed);
  auto* list = new QV_MapLibList;
  document->Insert(found, list);
  auto* twin = new NotedFactoryPart("A", destroyed);  // equal, not in the dictionary
  QVS_List order;
  order.insert(twin);
  order.insert(found);
  document->Set_List(order);

  ASSERT_EQ(document->Remove(A.data(), kNoCell.data(), true), EQV_RM_Success);
  EXPECT_EQ(destroyed, 1);
  QVS_List left = document->Get_List();
  ASSERT_EQ(left.entries(), 1u);
  EXPECT_EQ(left.at(0), twin) << "the destroyed record must not stay in the list";
  delete list;
}

TEST(Remove, AnEqualRecordInTheListIsTakenOutInItsPlace) {
  int destroyed = 0;
  OwnedDocument document;
  auto* found = new NotedFactoryPart("A", destroyed);
  auto* list = new QV_MapLibList;
  document->Insert(found, list);
  auto* twin = new NotedFactoryPart("A", destroyed);
  QVS_List order;
  order.insert(twin);
  document->Set_List(order);

  ASSERT_EQ(document->Remove(A.data(), kNoCell.data(), true), EQV_RM_Success);
  EXPECT_EQ(destroyed, 1) << "the found record, which is in no collection now";
  EXPECT_EQ(document->Get_List().entries(), 0u);
  delete twin;
  delete list;
}

TEST(Remove, APartOnlyInTheDictionaryIsNeverDestroyed) {
  int destroyed = 0;
  OwnedDocument document;
  auto* found = new NotedFactoryPart("A", destroyed);
  auto* list = new QV_MapLibList;
  document->Insert(found, list);
  document->Set_List(QVS_List());

  ASSERT_EQ(document->Remove(A.data(), kNoCell.data(), true), EQV_RM_Success);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(document->GetNumOfFactoryParts(), 0);
  delete found;
  delete list;
}

}  // namespace
}  // namespace mapfile_test
