// The shared library as a host meets it: its exported classes work across the
// boundary, their tables and type information are exported, and what is not
// part of the interface stays hidden.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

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
    handle_ = dlopen(VAREZ_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
  }
  void* handle_ = nullptr;
};

TEST_F(Loaded, ExportsTheClassesTablesAndTypeInformation) {
  for (const char* symbol :
       {"_ZTV5VAREZ", "_ZTV10QV_MapPart", "_ZTV11QV_MapFPart", "_ZTV13QV_MapLibPart",
        "_ZTV13QV_MapLibList", "_ZTI5VAREZ", "_ZTI13QV_MapLibList", "_ZTV8QVS_List",
        "_ZN5VAREZC1Ev", "_ZN5VAREZ5ClearEv"}) {
    EXPECT_NE(dlsym(handle_, symbol), nullptr) << symbol;
  }
}

TEST_F(Loaded, ExportedFunctionsAnswerThroughTheirSymbols) {
  using Hash = unsigned (*)(const char*);
  // QV_MapHash(const char*)
  Hash hash = reinterpret_cast<Hash>(dlsym(handle_, "_Z10QV_MapHashPKc"));
  ASSERT_NE(hash, nullptr);
  EXPECT_EQ(hash("abc"), 610u);
}

TEST_F(Loaded, KeepsInternalFunctionsHidden) {
  // varez::detail::FactoryPartDigest(QVS_Obj const*): external linkage inside
  // the library, not part of the interface.
  EXPECT_EQ(dlsym(handle_, "_ZN5varez6detail17FactoryPartDigestEPK7QVS_Obj"), nullptr);
}

}  // namespace
