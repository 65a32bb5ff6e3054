// Copies, assignment, Clear and destruction: which records are shared and
// which are destroyed, and how often.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "varez/document.h"

namespace {

using varez_test::CountedFactoryPart;
using varez_test::CountedLibList;
using varez_test::CountedLibPart;
using varez_test::Destructions;

// The document's functions take writable char pointers. The result is valid only while the string
// lives unchanged.
char* Text(std::string& s) { return s.data(); }

// Counted records: factory parts F0..Fn-1 in cell SMD0603, each with a list
// of two counted library parts. The fixture frees whatever no operation
// destroyed, so each test only has to say what it expects destroyed.
class Lifecycle : public ::testing::Test {
 protected:
  struct Entry {
    CountedFactoryPart* key;
    CountedLibList* list;
  };

  // Runs before the members go, so log_ can still take the entries that these deletes write.
  // Library parts are freed here because the lists do not own them.
  ~Lifecycle() override {
    for (const Entry& e : entries_) {
      if (log_.Of(e.key) == 0) delete e.key;
      if (e.list != nullptr && log_.Of(e.list) == 0) delete e.list;
    }
    for (CountedLibPart* part : libParts_) {
      if (log_.Of(part) == 0) delete part;
    }
  }

  // Make records before any is destroyed: the log goes by address, and a new object at a logged
  // address would pass for destroyed.
  Entry Make(const std::string& name, bool withList = true) {
    Entry e{new CountedFactoryPart(log_, name, "SMD0603"), nullptr};
    if (withList) {
      e.list = new CountedLibList(log_);
      for (const char* suffix : {"_A", "_B"}) {
        libParts_.push_back(new CountedLibPart(log_, name + suffix));
        e.list->Insert(libParts_.back());
      }
    }
    entries_.push_back(e);
    return e;
  }

  // Each call appends to entries_, so indexes run on across documents: after three records for one
  // document, the next one's first record is entries_[3].
  void Fill(VAREZ& doc, int count, const std::string& prefix = "F") {
    for (int i = 0; i < count; ++i) {
      Entry e = Make(prefix + std::to_string(i));
      doc.Insert(e.key, e.list);
    }
  }

  // Declared first and so destroyed last; the counted records hold references to it.
  Destructions log_;
  std::vector<Entry> entries_;
  std::vector<CountedLibPart*> libParts_;
};

TEST_F(Lifecycle, ClearDestroysEachKeyAndValueOnceAndNoLibraryPart) {
  VAREZ doc;
  Fill(doc, 200);
  Entry noList = Make("NOLIST", false);
  doc.Insert(noList.key, nullptr);
  doc.SetVersion(9);
  doc.SetMappingExist(true);

  doc.Clear();

  for (const Entry& e : entries_) {
    EXPECT_EQ(log_.Of(e.key), 1);
    if (e.list != nullptr) {
      EXPECT_EQ(log_.Of(e.list), 1);
    }
  }
  // 200 filled keys plus the one without a list make 201 keys, with 200 lists.
  EXPECT_EQ(log_.Total(), 201 + 200);
  for (CountedLibPart* part : libParts_) EXPECT_EQ(log_.Of(part), 0);

  EXPECT_EQ(doc.GetNumOfFactoryParts(), 0);
  EXPECT_EQ(doc.Get_List().entries(), 0u);
  EXPECT_EQ(doc.GetFirstFactoryPart(), nullptr);
  // Clear drops the records but leaves the version as it was set.
  EXPECT_EQ(doc.GetVersion(), 9u);

  doc.Clear();  // an empty document clears to nothing
  EXPECT_EQ(log_.Total(), 401);
}

TEST_F(Lifecycle, ClearLeavesAKeyThatIsOnlyInTheList) {
  VAREZ doc;
  Fill(doc, 2);
  Entry outsider = Make("OUTSIDER");
  // This is a copy, so the document learns of the additional key only through Set_List.
  QVS_List order = doc.Get_List();
  order.insert(outsider.key);
  doc.Set_List(order);

  doc.Clear();
  EXPECT_EQ(log_.Of(outsider.key), 0);
  // Two keys and two lists come from the dictionary. The outsider was only in the writing order,
  // which does not decide what Clear destroys.
  EXPECT_EQ(log_.Total(), 4);
}

TEST_F(Lifecycle, DestructorDestroysNoRecord) {
  {
    VAREZ doc;
    Fill(doc, 50);
    VAREZ copy(doc);
    VAREZ assigned;
    // Three documents now share the same 50 keys and lists, so destroying them with each document
    // would free them repeatedly.
    assigned = doc;
  }
  EXPECT_EQ(log_.Total(), 0);
}

TEST_F(Lifecycle, CopySharesRecordsAndTakesVersionAndFlag) {
  VAREZ source;
  Fill(source, 3);
  source.SetVersion(5);
  source.SetMappingExist(true);

  VAREZ copy(source);
  EXPECT_EQ(copy.GetVersion(), 5u);
  EXPECT_EQ(copy.GetNumOfFactoryParts(), 3);
  std::string name = "F1", cell = "SMD0603";
  EXPECT_EQ(copy.GetFactoryPart(Text(name), Text(cell)), entries_[1].key);
  EXPECT_EQ(copy.GetPartLibList(Text(name), Text(cell)), entries_[1].list);
  EXPECT_EQ(copy.Get_List().at(2), entries_[2].key);

  // Each walks on its own.
  EXPECT_EQ(source.GetFirstFactoryPart(), entries_[0].key);
  // The two walks are interleaved to show that each document keeps its own position.
  EXPECT_EQ(copy.GetFirstFactoryPart(), entries_[0].key);
  EXPECT_EQ(source.GetNextFactoryPart(), entries_[1].key);
  EXPECT_EQ(copy.GetNextFactoryPart(), entries_[1].key);

  // And fills on its own.
  Entry extra = Make("EXTRA");
  copy.Insert(extra.key, extra.list);
  EXPECT_EQ(copy.GetNumOfFactoryParts(), 4);
  EXPECT_EQ(source.GetNumOfFactoryParts(), 3);

  copy.Clear();  // clears the shared records once, through one document only
  // Four keys and four lists, the added pair included. The source still points at three of those
  // pairs, so nothing may look into it from here on.
  EXPECT_EQ(log_.Total(), 8);
}

TEST_F(Lifecycle, CopyWalksItsOwnDictionaryAfterTheSourceIsGone) {
  auto source = std::make_unique<VAREZ>();
  Fill(*source, 3);
  VAREZ copy(*source);
  // Puts the source in the middle of a walk before it goes. A copy whose iterator was still tied
  // to the source's dictionary would read freed memory below.
  source->GetFirstFactoryPart();
  source.reset();
  EXPECT_EQ(copy.GetFirstFactoryPart(), entries_[0].key);
  EXPECT_EQ(copy.GetNextFactoryPart(), entries_[1].key);
  EXPECT_EQ(log_.Total(), 0);
}

TEST_F(Lifecycle, AssignmentSharesTheSourcesRecordsAndKeepsTheOldOnes) {
  VAREZ source;
  Fill(source, 3, "S");
  source.SetVersion(12);
  source.SetMappingExist(true);

  VAREZ target;
  Fill(target, 2, "T");
  // Starts a walk on the old contents, so the assignment also has to deal with an iterator in use.
  // The source took entries 0 to 2, which makes T0 number 3.
  ASSERT_EQ(target.GetFirstFactoryPart(), entries_[3].key);

  VAREZ& result = (target = source);
  EXPECT_EQ(&result, &target);
  EXPECT_EQ(log_.Total(), 0);  // the target's old records were let go, not destroyed
  EXPECT_EQ(target.GetVersion(), 12u);
  EXPECT_EQ(target.GetNumOfFactoryParts(), 3);
  std::string old = "T0", cell = "SMD0603", shared = "S2";
  // The old key is out of reach through the target although the object still exists; the fixture
  // frees it later.
  EXPECT_EQ(target.GetFactoryPart(Text(old), Text(cell)), nullptr);
  EXPECT_EQ(target.GetFactoryPart(Text(shared), Text(cell)), entries_[2].key);
  EXPECT_EQ(target.Get_List().entries(), 3u);
  // A new walk meets the new contents.
  EXPECT_EQ(target.GetFirstFactoryPart(), entries_[0].key);
}

TEST_F(Lifecycle, SelfAssignmentChangesNothing) {
  VAREZ doc;
  Fill(doc, 3);
  doc.SetVersion(4);
  VAREZ& same = doc;
  // Both sides are the same object. An assignment that emptied its target before reading the
  // source would lose all three records here.
  doc = same;
  EXPECT_EQ(doc.GetNumOfFactoryParts(), 3);
  EXPECT_EQ(doc.Get_List().entries(), 3u);
  EXPECT_EQ(doc.GetVersion(), 4u);
  EXPECT_EQ(doc.GetFirstFactoryPart(), entries_[0].key);
  EXPECT_EQ(log_.Total(), 0);
}

}  // namespace
