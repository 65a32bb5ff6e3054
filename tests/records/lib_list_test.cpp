// The library part list: lookup by name, the selected part, and the iterator
// rules of copies and assignment.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "varez/map_lib_list.h"

namespace {

std::string NameOf(const QV_MapPart* part) {
  char buffer[QV_MAP_NAME_SIZE];
  part->GetName(buffer);
  return buffer;
}

// Owns the parts a test creates; a list never frees them.
class Parts {
 public:
  QV_MapLibPart* Make(const std::string& name, bool select = false) {
    std::string text = name;
    parts_.push_back(
        std::make_unique<QV_MapLibPart>(text.data(), nullptr, select, nullptr, false, false));
    return parts_.back().get();
  }

 private:
  std::vector<std::unique_ptr<QV_MapLibPart>> parts_;
};

// The parts of a list, in order, without touching its own iterator.
std::vector<QV_MapLibPart*> Elements(QV_MapLibList& list) {
  std::vector<QV_MapLibPart*> out;
  QVS_List_Iterator walk(list);
  while (QVS_Obj* element = walk()) out.push_back(static_cast<QV_MapLibPart*>(element));
  return out;
}

// Frees the parts that a copy or an assignment created in `list`, from
// position `from` on.
void DestroyCopies(QV_MapLibList& list, std::size_t from = 0) {
  std::vector<QV_MapLibPart*> parts = Elements(list);
  for (std::size_t i = from; i < parts.size(); ++i) delete parts[i];
}

TEST(LibList, EmptyListAnswersNothing) {
  QV_MapLibList list;
  std::string name = "R1";
  EXPECT_EQ(list.Entries(), 0);
  list.ResetIter();
  EXPECT_EQ(list.Iter(), nullptr);
  EXPECT_EQ(list.Find(name.data()), nullptr);
  EXPECT_EQ(list.Find(nullptr), nullptr);
  EXPECT_EQ(list.GetSelected(), nullptr);
  EXPECT_FALSE(list.IsSelected());
}

TEST(LibList, InsertKeepsOrderAndIterWalksIt) {
  Parts parts;
  QV_MapLibList list;
  QV_MapLibPart* a = parts.Make("A");
  QV_MapLibPart* b = parts.Make("B");
  list.Insert(a);
  list.Insert(b);
  EXPECT_EQ(list.Entries(), 2);
  list.ResetIter();
  EXPECT_EQ(list.Iter(), a);
  EXPECT_EQ(list.Iter(), b);
  EXPECT_EQ(list.Iter(), nullptr);
}

TEST(LibList, FindAndRemoveMatchByName) {
  Parts parts;
  QV_MapLibList list;
  QV_MapLibPart* firstA = parts.Make("A");
  QV_MapLibPart* b = parts.Make("B");
  QV_MapLibPart* secondA = parts.Make("A");
  list.Insert(firstA);
  list.Insert(b);
  list.Insert(secondA);
  std::string a = "A", lowerA = "a";
  EXPECT_EQ(list.Find(a.data()), firstA);
  EXPECT_EQ(list.Find(lowerA.data()), nullptr);

  list.Remove(secondA);  // takes out the first part named A
  EXPECT_EQ(Elements(list), (std::vector<QV_MapLibPart*>{b, secondA}));
  // Nothing was destroyed: the removed part is still usable.
  EXPECT_EQ(NameOf(firstA), "A");
}

TEST(LibList, FindComparesTheFirst99BytesOfALongName) {
  Parts parts;
  QV_MapLibList list;
  std::string longName(150, 'x');
  QV_MapLibPart* part = parts.Make(longName);  // stored cut to 99 bytes
  list.Insert(part);
  EXPECT_EQ(list.Find(longName.data()), part);
}

TEST(LibList, GetSelectedReturnsTheFirstSelectedAndLeavesTheIterator) {
  Parts parts;
  QV_MapLibList list;
  QV_MapLibPart* first = parts.Make("A");
  QV_MapLibPart* second = parts.Make("B", true);
  QV_MapLibPart* third = parts.Make("C", true);
  list.Insert(first);
  list.Insert(second);
  list.Insert(third);
  list.ResetIter();
  ASSERT_EQ(list.Iter(), first);

  EXPECT_EQ(list.GetSelected(), second);
  EXPECT_TRUE(list.IsSelected());
  std::string c = "C";
  EXPECT_EQ(list.Find(c.data()), third);
  EXPECT_EQ(list.Iter(), second);  // still where the walk stood
}

TEST(LibList, IsSelectedIsFalseWhenNoPartIsSelected) {
  Parts parts;
  QV_MapLibList list;
  list.Insert(parts.Make("A"));
  list.Insert(parts.Make("B"));
  EXPECT_EQ(list.GetSelected(), nullptr);
  EXPECT_FALSE(list.IsSelected());
}

TEST(LibList, DestroyingAListLeavesItsPartsAlive) {
  QV_MapLibPart* part;
  {
    std::string name = "R1";
    part = new QV_MapLibPart(name.data(), nullptr, false, nullptr, false, false);
    QV_MapLibList list;
    list.Insert(part);
  }
  EXPECT_EQ(NameOf(part), "R1");
  delete part;
}

// A source list of three parts with every field set, and its iterator moved
// `advanced` parts into the walk.
class LibListCopy : public ::testing::Test {
 protected:
  void SetUpSource(int advanced) {
    source_.clear();
    originals_.clear();
    for (const char* name : {"R1", "R2", "R3"}) {
      QV_MapLibPart* part = parts_.Make(name, name[1] == '2');
      std::string vendor = std::string("V") + name, series = std::string("S") + name;
      part->SetVendorCode(vendor.data());
      part->SetSeriesName(series.data());
      part->SetSeries(reinterpret_cast<PKDB_LibLeaf*>(&leaf_));
      source_.Insert(part);
      originals_.push_back(part);
    }
    source_.ResetIter();
    for (int i = 0; i < advanced; ++i) source_.Iter();
  }

  void ExpectFieldCopies(QV_MapLibList& copy, std::size_t from) {
    std::vector<QV_MapLibPart*> copies = Elements(copy);
    ASSERT_EQ(copies.size(), from + originals_.size());
    for (std::size_t i = 0; i < originals_.size(); ++i) {
      QV_MapLibPart* c = copies[from + i];
      QV_MapLibPart* o = originals_[i];
      EXPECT_NE(c, o);
      EXPECT_EQ(NameOf(c), NameOf(o));
      EXPECT_EQ(std::string(c->GetVendorCode()), o->GetVendorCode());
      EXPECT_EQ(std::string(c->GetSeriesName()), o->GetSeriesName());
      EXPECT_EQ(c->GetSeries(), o->GetSeries());
      EXPECT_EQ(c->GetSelect(), o->GetSelect());
    }
  }

  Parts parts_;
  int leaf_ = 0;
  QV_MapLibList source_;
  std::vector<QV_MapLibPart*> originals_;
};

// The copy's walk stands where the source's stood; the source's has moved on
// by one part.
TEST_F(LibListCopy, CopyContinuesTheWalkWhereTheSourceStood) {
  struct Case {
    int returned;     // parts the source's walk returned before the copy
    int copy_next;    // the part the copy's walk returns next; -1: none
    int source_next;  // the part the source's walk returns next; -1: none
  };
  for (const Case c : {Case{1, 1, 2}, Case{0, 0, 1}, Case{3, -1, -1}}) {
    SetUpSource(c.returned);
    QV_MapLibList copy(source_);
    ExpectFieldCopies(copy, 0);
    const std::vector<QV_MapLibPart*> copies = Elements(copy);
    EXPECT_EQ(copy.Iter(), c.copy_next < 0 ? nullptr : copies[c.copy_next]) << c.returned;
    EXPECT_EQ(source_.Iter(), c.source_next < 0 ? nullptr : originals_[c.source_next])
        << c.returned;
    DestroyCopies(copy);
  }
}

TEST_F(LibListCopy, AssignmentAppendsCopiesBehindTheTargetsOwnParts) {
  SetUpSource(1);  // the source's walk stands before R2
  QV_MapLibList target;
  QV_MapLibPart* own = parts_.Make("OWN");
  target.Insert(own);
  target = source_;
  EXPECT_EQ(target.Entries(), 4);
  EXPECT_EQ(Elements(target)[0], own);
  ExpectFieldCopies(target, 1);
  // One part of the source lay ahead of the mark, so the target's iterator
  // moved one part from its own start: its next part is the copy of R1.
  EXPECT_EQ(target.Iter(), Elements(target)[1]);
  EXPECT_EQ(source_.Iter(), originals_[2]);
  DestroyCopies(target, 1);
}

TEST_F(LibListCopy, AssigningAListToItselfChangesNothing) {
  SetUpSource(2);
  QV_MapLibList& same = source_;
  source_ = same;
  EXPECT_EQ(Elements(source_), originals_);
  EXPECT_EQ(source_.Iter(), originals_[2]);
}

}  // namespace
