// Choosing the library part of a factory part.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "varez/document.h"

namespace {

// Exercises SelectLibPartForFactory on a small document: a test sets the parts' flags, makes its
// call through Select, then reads the flags back in insertion order. The list hands the document
// plain pointers, while parts_ owns the objects. Text gives the char* those calls take, pointing
// into a named string that has to outlive the use.
char* Text(std::string& s) { return s.data(); }

// A document with one factory part (R1, SMD0603) whose list holds parts named
// A, B, A and C; the parts belong to the fixture.
class Selection : public ::testing::Test {
 protected:
  Selection() {
    std::string name = "R1", cell = "SMD0603";
    list_ = new QV_MapLibList;
    doc_.Insert(new QV_MapFPart(Text(name), Text(cell), nullptr, false), list_);
    for (const char* partName : {"A", "B", "A", "C"}) {
      std::string text = partName;
      parts_.push_back(
          std::make_unique<QV_MapLibPart>(Text(text), nullptr, false, nullptr, false, false));
      list_->Insert(parts_.back().get());
    }
  }
  // parts_ is declared last and so destroyed first; clearing here means doc_ no longer needs the
  // parts by then.
  ~Selection() override { doc_.Clear(); }

  void Select(const char* factory, const char* cell, const char* part) {
    std::string f = factory, c = cell, p = part;
    doc_.SelectLibPartForFactory(Text(f), Text(c), Text(p));
  }

  void Preselect(std::vector<bool> flags) {
    // Indexing is unchecked, so `flags` needs an entry for each part.
    for (std::size_t i = 0; i < parts_.size(); ++i) parts_[i]->SetSelect(flags[i]);
  }

  std::vector<bool> Selected() const {
    std::vector<bool> flags;
    for (const auto& part : parts_) flags.push_back(part->GetSelect());
    return flags;
  }

  VAREZ doc_;
  QV_MapLibList* list_;
  std::vector<std::unique_ptr<QV_MapLibPart>> parts_;
};

TEST_F(Selection, SelectsEveryPartOfThatNameAndDeselectsTheRest) {
  Preselect({false, true, false, true});
  Select("R1", "SMD0603", "A");
  EXPECT_EQ(Selected(), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(list_->GetSelected(), parts_[0].get());
}

TEST_F(Selection, ANameNoPartHoldsDeselectsAll) {
  Preselect({true, true, false, true});
  Select("R1", "SMD0603", "Z");
  EXPECT_EQ(Selected(), (std::vector<bool>(4, false)));
  EXPECT_FALSE(list_->IsSelected());
}

TEST_F(Selection, AnUnknownFactoryPartChangesNothing) {
  Preselect({false, true, false, false});
  // The first call has a wrong cell and the second a wrong name, so one match of the two is not
  // enough.
  Select("R1", "SMD0805", "A");
  Select("R2", "SMD0603", "A");
  EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false, false}));
}

TEST_F(Selection, LeavesTheListsIteratorAfterTheLastPart) {
  list_->ResetIter();
  // B is the second of four parts; a null iterator shows that the walk goes on past a match.
  Select("R1", "SMD0603", "B");
  EXPECT_EQ(list_->Iter(), nullptr);
}

TEST_F(Selection, ANameLongerThanAStoredNameIsNotCut) {
  // The part keeps 99 bytes of its name; the wanted name is compared whole.
  std::string longName(150, 'L');
  QV_MapLibPart cut(Text(longName), nullptr, true, nullptr, false, false);
  list_->Insert(&cut);
  Select("R1", "SMD0603", longName.c_str());
  EXPECT_FALSE(cut.GetSelect());
  Select("R1", "SMD0603", std::string(99, 'L').c_str());
  EXPECT_TRUE(cut.GetSelect());
  // `cut` is a local that dies before the fixture's destructor runs, so the list must let go of it
  // here.
  list_->Remove(&cut);
}

}  // namespace
