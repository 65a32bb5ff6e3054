// Lookup by identity, the walk, the writing order and the document's flags.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "varez/document.h"
#include "varez/outside/rirarav.h"

namespace {

using varez_test::NameOf;

// Lends a string's characters to functions that take a writable char pointer; the string must
// outlive the use.
char* Text(std::string& s) { return s.data(); }

// The local copies end with this call, so the record has to keep the characters itself. The caller
// owns the result until a document takes it.
QV_MapFPart* NewFactoryPart(const std::string& name, const std::string& cell,
                            const std::string& path = "") {
  std::string n = name, c = cell, p = path;
  return new QV_MapFPart(Text(n), Text(c), Text(p), false);
}

// A document that destroys its records at the end of the test.
class Document : public ::testing::Test {
 protected:
  // Needed because destroying a document destroys none of its records. Keys and lists that the
  // dictionary refused are not covered and must be freed by the test.
  ~Document() override { doc_.Clear(); }

  // Use it only for a name and cell that the document does not hold yet: Clear would not destroy a
  // refused key and its list. The list is handed out only when asked for.
  QV_MapFPart* Add(const std::string& name, const std::string& cell, QV_MapLibList** list = nullptr,
                   const std::string& path = "") {
    QV_MapFPart* key = NewFactoryPart(name, cell, path);
    QV_MapLibList* value = new QV_MapLibList;
    doc_.Insert(key, value);
    if (list != nullptr) *list = value;
    return key;
  }

  // Uses the document's own walk, so it restarts any walk in progress and leaves it at the end.
  std::vector<QVS_Obj*> WalkOrder() {
    std::vector<QVS_Obj*> order;
    for (QV_MapFPart* p = doc_.GetFirstFactoryPart(); p != nullptr; p = doc_.GetNextFactoryPart()) {
      order.push_back(p);
    }
    return order;
  }

  // Reads the writing order by index, which leaves the document's walk alone.
  static std::vector<QVS_Obj*> Elements(const QVS_List& list) {
    std::vector<QVS_Obj*> out;
    for (unsigned i = 0; i < list.entries(); ++i) out.push_back(list.at(i));
    return out;
  }

  VAREZ doc_;
};

TEST_F(Document, NewDocumentIsEmpty) {
  EXPECT_EQ(doc_.GetNumOfFactoryParts(), 0);
  EXPECT_EQ(doc_.GetFirstFactoryPart(), nullptr);
  EXPECT_EQ(doc_.GetNextFactoryPart(), nullptr);
  EXPECT_EQ(doc_.GetVersion(), 0u);
  EXPECT_FALSE(doc_.IsMappingExist());
  EXPECT_EQ(doc_.Get_List().entries(), 0u);
  std::string name = "R1", cell = "SMD0603";
  EXPECT_EQ(doc_.GetFactoryPart(Text(name), Text(cell)), nullptr);
}

TEST_F(Document, LookupReturnsTheInsertedRecordsThemselves) {
  QV_MapLibList* list = nullptr;
  QV_MapFPart* key = Add("R0603_10K_1%_0001234", "SMD0603", &list);
  std::string name = "R0603_10K_1%_0001234", cell = "SMD0603";
  EXPECT_EQ(doc_.GetFactoryPart(Text(name), Text(cell)), key);
  EXPECT_EQ(doc_.GetPartLibList(Text(name), Text(cell)), list);
  EXPECT_TRUE(doc_.IsFactoryPartExists(Text(name), Text(cell)));
  EXPECT_EQ(doc_.GetNumOfFactoryParts(), 1);
}

struct MissCase {
  const char* name;
  const char* cell;
};

void PrintTo(const MissCase& c, std::ostream* os) {
  *os << "'" << c.name << "'/'" << c.cell << "'";
}

// Joins the document fixture with the parameters, so each probe runs against a fresh document.
class DocumentMiss : public Document, public ::testing::WithParamInterface<MissCase> {};

// Names are compared byte for byte, and both halves of the identity count.
TEST_P(DocumentMiss, FindsNothing) {
  Add("R1", "SMD0603");
  Add("ab", "cd");
  std::string name = GetParam().name, cell = GetParam().cell;
  EXPECT_EQ(doc_.GetFactoryPart(Text(name), Text(cell)), nullptr);
  EXPECT_EQ(doc_.GetPartLibList(Text(name), Text(cell)), nullptr);
  EXPECT_FALSE(doc_.IsFactoryPartExists(Text(name), Text(cell)));
}

// The probe with "R1SMD0603" and an empty cell gives the same characters as the held pair when
// joined, so comparing the joined text would wrongly match.
INSTANTIATE_TEST_SUITE_P(Probes, DocumentMiss,
                         ::testing::Values(MissCase{"R1", ""}, MissCase{"r1", "SMD0603"},
                                           MissCase{"R1", "smd0603"}, MissCase{"", "SMD0603"},
                                           MissCase{"R1 ", "SMD0603"}, MissCase{"R1", "SMD0603 "},
                                           MissCase{"R1SMD0603", ""},
                                           // Same hash value as (ab, cd), different identity.
                                           MissCase{"cd", "ab"}));

TEST_F(Document, LongNamesAreComparedAsTheFieldsHoldThem) {
  std::string longName(150, 'n'), longCell(150, 'c');
  QV_MapFPart* key = Add(longName, longCell);
  EXPECT_EQ(doc_.GetFactoryPart(Text(longName), Text(longCell)), key);
  // Beyond the 99 bytes a field keeps, the probe cannot tell names apart.
  std::string otherTail = std::string(99, 'n') + "zzz";
  // The field cuts the 150 characters to 99 n's, and the probe's 99 n's followed by "zzz" are cut
  // to the same text.
  EXPECT_EQ(doc_.GetFactoryPart(Text(otherTail), Text(longCell)), key);
}

TEST_F(Document, NullNamesCountAsEmpty) {
  QV_MapFPart* key = Add("", "");
  std::string empty;
  // Null for either half acts like "", so it finds the key stored with two empty names.
  EXPECT_EQ(doc_.GetFactoryPart(nullptr, nullptr), key);
  EXPECT_EQ(doc_.GetFactoryPart(Text(empty), nullptr), key);
  EXPECT_TRUE(doc_.IsFactoryPartExists(nullptr, nullptr));
  EXPECT_NE(doc_.GetPartLibList(nullptr, nullptr), nullptr);
}

TEST_F(Document, WalkFollowsInsertionOrderAcrossGrowth) {
  std::vector<QVS_Obj*> inserted;
  for (int i = 0; i < 300; ++i) {  // well past the initial 64 buckets
    // The cell changes with every record, so the expected order cannot come from grouping by cell.
    inserted.push_back(Add("C0402_100N_X7R_" + std::to_string(i), i % 2 ? "SMD0402" : "SOT23"));
  }
  EXPECT_EQ(doc_.GetNumOfFactoryParts(), 300);
  EXPECT_EQ(WalkOrder(), inserted);
  EXPECT_EQ(doc_.GetNextFactoryPart(), nullptr);            // stays at the end
  EXPECT_EQ(doc_.GetFirstFactoryPart(), inserted.front());  // restarts
}

TEST_F(Document, GetListHoldsTheKeysInInsertionOrder) {
  // Elements of a braced list are evaluated from left to right, so the records go in as R1, R2,
  // R3.
  std::vector<QVS_Obj*> keys = {Add("R1", "SMD0603"), Add("R2", "SMD0603"), Add("R3", "SMD0805")};
  QVS_List list = doc_.Get_List();
  EXPECT_EQ(Elements(list), keys);
}

TEST_F(Document, SetListChangesOnlyTheWritingOrder) {
  std::vector<QVS_Obj*> keys = {Add("R1", "SMD0603"), Add("R2", "SMD0603"), Add("R3", "SMD0805")};
  QVS_List reversed;
  // Insert puts each element at the end, so going backwards over the keys yields R3, R2, R1.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) reversed.insert(*it);
  doc_.Set_List(reversed);
  EXPECT_EQ(Elements(doc_.Get_List()), (std::vector<QVS_Obj*>{keys[2], keys[1], keys[0]}));
  // The dictionary is untouched: same count, same lookups, same walk.
  EXPECT_EQ(doc_.GetNumOfFactoryParts(), 3);
  std::string name = "R2", cell = "SMD0603";
  EXPECT_EQ(doc_.GetFactoryPart(Text(name), Text(cell)), keys[1]);
  EXPECT_EQ(WalkOrder(), keys);

  // The writing order may also leave keys out; the dictionary still counts all three.
  QVS_List onlyOne;
  onlyOne.insert(keys[1]);
  doc_.Set_List(onlyOne);
  EXPECT_EQ(Elements(doc_.Get_List()), (std::vector<QVS_Obj*>{keys[1]}));
  EXPECT_EQ(doc_.GetNumOfFactoryParts(), 3);
}

TEST_F(Document, InsertOfAnEqualKeyKeepsTheHeldEntry) {
  QV_MapLibList* firstList = nullptr;
  QV_MapFPart* first = Add("R1", "SMD0603", &firstList);
  // Only the path differs. It is not part of the identity, so this key equals the held one.
  QV_MapFPart* second = NewFactoryPart("R1", "SMD0603", "/other");
  QV_MapLibList* secondList = new QV_MapLibList;
  doc_.Insert(second, secondList);

  std::string name = "R1", cell = "SMD0603";
  EXPECT_EQ(doc_.GetNumOfFactoryParts(), 1);
  EXPECT_EQ(doc_.GetFactoryPart(Text(name), Text(cell)), first);
  EXPECT_EQ(doc_.GetPartLibList(Text(name), Text(cell)), firstList);
  // The writing order still records both inserts.
  EXPECT_EQ(Elements(doc_.Get_List()), (std::vector<QVS_Obj*>{first, second}));

  // Clear destroys only what the dictionary holds.
  doc_.Clear();
  delete second;
  delete secondList;
}

TEST_F(Document, IsMappingExistLooksAtThePathsNotTheFlag) {
  Add("R1", "SMD0603");
  QV_MapFPart* second = Add("R2", "SMD0603");
  Add("R3", "SMD0603");
  doc_.SetMappingExist(true);
  // The flag is set but no part has a path, and the paths decide.
  EXPECT_FALSE(doc_.IsMappingExist());

  std::string path = "/lib/r2";
  // One part with a path is enough, even in the middle of the walk order.
  second->SetPath(Text(path));
  EXPECT_TRUE(doc_.IsMappingExist());

  // The reverse case: the flag is off, but the path is still there.
  doc_.SetMappingExist(false);
  EXPECT_TRUE(doc_.IsMappingExist());
}

TEST_F(Document, IsMappingExistLeavesTheWalkWhereItWas) {
  QV_MapFPart* first = Add("R1", "SMD0603", nullptr, "/p1");
  QV_MapFPart* second = Add("R2", "SMD0603", nullptr, "/p2");
  ASSERT_EQ(doc_.GetFirstFactoryPart(), first);
  // Has to look through the parts without using the document's walk position, or a caller asking
  // in the middle of a walk would lose its place.
  EXPECT_TRUE(doc_.IsMappingExist());
  EXPECT_EQ(doc_.GetNextFactoryPart(), second);
}

TEST_F(Document, VersionIsStoredWhole) {
  // The large values would show a loss of the top bit or a narrower field; the final 0 shows that
  // a version can be set back.
  for (unsigned version : {1u, 7u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0u}) {
    doc_.SetVersion(version);
    EXPECT_EQ(doc_.GetVersion(), version);
  }
}

// A host's factory part that presents its name differently is still filed
// and found by the name it stores, as equality compares it.
class RenamingFactoryPart : public QV_MapFPart {
 public:
  // The base class stores the real name; only what GetName reports is changed below.
  RenamingFactoryPart(char* name, char* cell) : QV_MapFPart(name, cell, nullptr, false) {}
  void GetName(char* buffer) const override {
    char shown[] = "shown";
    QV_strcpy(buffer, QV_MAP_NAME_SIZE, shown);
  }
};

TEST_F(Document, KeysAreFiledByTheirStoredIdentity) {
  std::string name = "U_STM32_0000004", cell = "QFN32";
  std::string lookalike = "U_STM32_0000004", otherCell = "QFN48";
  auto* key = new RenamingFactoryPart(Text(name), Text(cell));
  doc_.Insert(key, new QV_MapLibList);
  // Filing the key by GetName would put it under "shown", and this lookup by the stored name would
  // miss.
  EXPECT_EQ(doc_.GetFactoryPart(Text(lookalike), Text(cell)), key);
  EXPECT_EQ(doc_.GetFactoryPart(Text(lookalike), Text(otherCell)), nullptr);
}

// Operations built on a lookup reach it through the virtual table.
class RedirectingDocument : public VAREZ {
 public:
  // Both lookups ignore the names and hand out members of this object, so the results stay valid
  // as long as the document does.
  QV_MapFPart* GetFactoryPart(char*, char*) override { return &stand_in; }
  QV_MapLibList* GetPartLibList(char*, char*) override { return &list; }

  QV_MapFPart stand_in{nullptr, nullptr, nullptr, false};
  QV_MapLibList list;
};

TEST(DocumentDispatch, BuiltOnOperationsUseTheOverriddenLookup) {
  RedirectingDocument doc;
  std::string name = "unknown", cell = "none", part = "P";
  // Nothing was inserted, so a hit can only come from the overridden GetFactoryPart.
  EXPECT_TRUE(doc.IsFactoryPartExists(Text(name), Text(cell)));

  // A local part is enough here: the list keeps a pointer and does not destroy its parts.
  QV_MapLibPart p(Text(part), nullptr, false, nullptr, false, false);
  doc.list.Insert(&p);
  // Reaches the list through the overridden GetPartLibList, then marks the part named "P" in it,
  // which is p itself.
  doc.SelectLibPartForFactory(Text(name), Text(cell), Text(part));
  EXPECT_TRUE(p.GetSelect());
}

}  // namespace
