// The shared library as a host meets it: its exported classes work across the
// boundary, their tables and type information are exported, and what is not
// part of the interface stays hidden.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "portable.h"
#include "varez/document.h"

namespace {

TEST(SharedLibrary, AHostBuildsAndQueriesADocument) {
  std::string name = "R0603_10K_1%_0001234", cell = "SMD0603", part = "RC0603FR-0710KL";
  VAREZ doc;
  QV_MapLibList* list = new QV_MapLibList;
  QV_MapLibPart* lib = new QV_MapLibPart(part.data(), nullptr, false, nullptr, false, false);
  list->Insert(lib);
  doc.Insert(new QV_MapFPart(name.data(), cell.data(), nullptr, false), list);
  doc.SelectLibPartForFactory(name.data(), cell.data(), part.data());
  EXPECT_EQ(doc.GetPartLibList(name.data(), cell.data())->GetSelected(), lib);
  doc.Clear();
  delete lib;
}

class Loaded : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = std::make_unique<varez_test::SharedLibrary>(VAREZ_SHARED_LIBRARY);
    ASSERT_TRUE(library_->loaded()) << library_->error();
  }
  void* Symbol(const char* name) const { return library_->Symbol(name); }
  std::unique_ptr<varez_test::SharedLibrary> library_;
};

TEST_F(Loaded, ExportsTheClassesTablesAndTypeInformation) {
  for (const char* symbol :
       {"_ZTV5VAREZ", "_ZTV10QV_MapPart", "_ZTV11QV_MapFPart", "_ZTV13QV_MapLibPart",
        "_ZTV13QV_MapLibList", "_ZTI5VAREZ", "_ZTI13QV_MapLibList", "_ZTV8QVS_List",
        "_ZN5VAREZC1Ev", "_ZN5VAREZ5ClearEv"}) {
    EXPECT_NE(Symbol(symbol), nullptr) << symbol;
  }
}

TEST_F(Loaded, ExportedFunctionsAnswerThroughTheirSymbols) {
  using Hash = unsigned (*)(const char*);
  // QV_MapHash(const char*)
  Hash hash = reinterpret_cast<Hash>(Symbol("_Z10QV_MapHashPKc"));
  ASSERT_NE(hash, nullptr);
  EXPECT_EQ(hash("abc"), 610u);
}

TEST_F(Loaded, KeepsInternalFunctionsHidden) {
  // varez::records::FactoryPartDigest(QVS_Obj const*): external linkage inside
  // the library, not part of the interface.
  EXPECT_EQ(Symbol("_ZN5varez7records17FactoryPartDigestEPK7QVS_Obj"), nullptr);
}

}  // namespace
