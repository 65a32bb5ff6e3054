// Running out of memory at every allocation of the C interface's calls, in
// turn: no exception leaves a call (the interface is noexcept: one would end
// the test), each answers the status it answers with memory to spare or
// VAREZ_ERR_NO_MEMORY, and a call that failed left its document, the files
// and the keys as they were. The sanitize build adds: nothing leaks, nothing
// is used after it is freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "counting_new.h"
#include "test_support.h"
#include "varez/varez_c.h"

namespace capi_test {
namespace {

using reliability_test::FailingAllocation;
using varez_test::ReadBytes;
using varez_test::TempDir;

const std::string kBoard = std::string(VAREZ_SOURCE_DIR) + "/examples/board.map";
const unsigned char kKey[VAREZ_KEY_SIZE] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

std::string Text(const char* text) { return text == nullptr ? "(null)" : text; }

// Everything the C interface shows of a document, as one text.
std::string Describe(varez_document* doc) {
  std::string out = "version " + std::to_string(varez_document_version(doc)) + "\n";
  for (size_t i = 0; i < varez_fpart_count(doc); ++i) {
    varez_fpart* fp = varez_fpart_at(doc, i);
    out += Text(varez_fpart_name(fp)) + "|" + Text(varez_fpart_cell(fp)) + "|" +
           Text(varez_fpart_path(fp)) + "|" + Text(varez_fpart_hint(fp)) + "|" +
           std::to_string(varez_fpart_supports_alternate(fp)) + "\n";
    for (size_t j = 0; j < varez_libpart_count(fp); ++j) {
      varez_libpart* lp = varez_libpart_at(fp, j);
      out += "  " + Text(varez_libpart_name(lp)) + "|" + Text(varez_libpart_path(lp)) + "|" +
             Text(varez_libpart_generic_path(lp)) + "|" + Text(varez_libpart_vendor(lp)) + "|" +
             Text(varez_libpart_series(lp)) + "|" + Text(varez_libpart_subseries(lp)) + "|" +
             std::to_string(varez_libpart_is_selected(lp)) +
             std::to_string(varez_libpart_is_user(lp)) +
             std::to_string(varez_libpart_is_obsolete(lp)) + "\n";
    }
  }
  return out;
}

int VAREZ_CALL CollectKey(void* context, const char* name, const char*) {
  *static_cast<std::string*>(context) += std::string(name) + ";";
  return 0;
}

std::string ConfiguredKeys() {
  std::string names;
  if (varez_each_key(CollectKey, &names) != VAREZ_OK) return "(unusable)";
  return names;
}

struct Operation {
  Operation(const char* what, varez_status answer,
            std::function<varez_status(varez_document*)> call, std::string touched = std::string(),
            bool loses_keys = false, bool writes_touched = false)
      : label(what),
        expected(answer),
        run(std::move(call)),
        file(std::move(touched)),
        may_lose_keys(loses_keys),
        writes(writes_touched) {}

  const char* label;
  // What the call answers with memory to spare.
  varez_status expected;
  // The call, on a document read from board.map.
  std::function<varez_status(varez_document*)> run;
  // A file the call may touch, which must keep its bytes when it fails.
  std::string file;
  // The keys may be gone after a failure, or their source unusable (as
  // InstallKeyTable and UseKeyFile leave them).
  bool may_lose_keys;
  // A write of `file`: its version is counted up once the file is open, so
  // memory that runs short after that (in the system's part of the
  // write-out: the cipher, the paths on Windows) leaves the version one up,
  // and nothing else changed.
  bool writes;
};

class CapiMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    varez_clear_keys();
    ASSERT_EQ(varez_add_key("memory-key", kKey, sizeof kKey), VAREZ_OK);
    varez_test::WriteBytes(dir_.File("over.map"), ReadBytes(kBoard));
    varez_test::WriteBytes(dir_.File("bad.map"), "Version: 1\n\nFPT: \"A\" \"B\"\n");
    varez_test::WriteBytes(dir_.File("one.keys"), "memory-file 00112233445566778899aabbccddeeff\n");
  }
  void TearDown() override { varez_clear_keys(); }

  // Runs `operation` with its 1st, 2nd, ... allocation failing, on a new
  // document each time, until it no longer reaches the failing allocation.
  void EveryAllocation(const Operation& operation) {
    for (std::size_t n = 1;; ++n) {
      varez_document* doc = nullptr;
      ASSERT_EQ(varez_document_new(&doc), VAREZ_OK);
      ASSERT_EQ(varez_document_read(doc, kBoard.c_str()), VAREZ_OK);
      const std::string before = Describe(doc);
      const std::uint32_t version = varez_document_version(doc);
      const std::string bytes = operation.file.empty() ? "" : ReadBytes(operation.file);
      const std::string keys = ConfiguredKeys();
      varez_status status;
      bool reached;
      {
        FailingAllocation failing(n);
        status = operation.run(doc);
        reached = failing.failed();
      }
      if (!reached) {
        EXPECT_EQ(status, operation.expected) << operation.label << ": " << varez_last_error();
        varez_document_free(doc);
        RecordProperty(operation.label, static_cast<int>(n));
        return;
      }
      if (status == VAREZ_ERR_NO_MEMORY) {
        if (operation.writes && varez_document_version(doc) == version + 1) {
          ASSERT_EQ(varez_document_set_version(doc, version), VAREZ_OK);
        }
        EXPECT_EQ(Describe(doc), before) << operation.label << ": allocation " << n;
        if (!operation.file.empty()) {
          EXPECT_EQ(ReadBytes(operation.file), bytes) << operation.label << ": allocation " << n;
        }
        const std::string keys_after = ConfiguredKeys();
        const bool lost = keys_after.empty() || keys_after == "(unusable)";
        if (!(operation.may_lose_keys && lost)) {
          EXPECT_EQ(keys_after, keys) << operation.label << ": allocation " << n;
        }
        EXPECT_STRNE(varez_last_error(), "");
      } else {
        EXPECT_EQ(status, operation.expected)
            << operation.label << ": allocation " << n << ": " << varez_last_error();
      }
      varez_document_free(doc);
      // Every key back for the next round.
      varez_clear_keys();
      ASSERT_EQ(varez_add_key("memory-key", kKey, sizeof kKey), VAREZ_OK);
      if (!operation.file.empty() && status != VAREZ_ERR_NO_MEMORY) {
        varez_test::WriteBytes(operation.file, bytes);
      }
      if (::testing::Test::HasFailure()) return;
    }
  }

  TempDir dir_;
};

TEST_F(CapiMemoryTest, DocumentsAndFiles) {
  const std::string over = dir_.File("over.map");
  const std::string bad = dir_.File("bad.map");
  const std::vector<Operation> operations = {
      {"new", VAREZ_OK,
       [](varez_document*) {
         varez_document* made = nullptr;
         const varez_status status = varez_document_new(&made);
         if ((status == VAREZ_OK) != (made != nullptr)) return VAREZ_ERR_INTERNAL;
         varez_document_free(made);
         return status;
       }},
      {"read", VAREZ_OK,
       [](varez_document* doc) { return varez_document_read(doc, kBoard.c_str()); }},
      {"read a malformed file", VAREZ_ERR_NOT_MAPPING,
       [bad](varez_document* doc) { return varez_document_read(doc, bad.c_str()); }},
      {"write plain", VAREZ_OK,
       [over](varez_document* doc) {
         return varez_document_write(doc, over.c_str(), VAREZ_WRITE_PLAIN);
       },
       over, false, true},
      {"write encrypted, keeping the backup", VAREZ_OK,
       [over](varez_document* doc) {
         return varez_document_write(doc, over.c_str(),
                                     VAREZ_WRITE_ENCRYPTED | VAREZ_WRITE_KEEP_BACKUP);
       },
       over, false, true},
      {"check", VAREZ_ERR_NOT_MAPPING,
       [bad](varez_document*) { return varez_check_file(bad.c_str(), nullptr, nullptr); }},
      {"quote check", VAREZ_OK,
       [](varez_document*) {
         int quoted = 0;
         return varez_document_contains_quotes(kBoard.c_str(), &quoted);
       }},
  };
  for (const Operation& operation : operations) EveryAllocation(operation);
}

TEST_F(CapiMemoryTest, Changes) {
  const std::vector<Operation> operations = {
      {"find a missing part", VAREZ_ERR_NOT_FOUND,
       [](varez_document* doc) {
         varez_fpart* fp = nullptr;
         return varez_document_find(doc, "NONE", nullptr, &fp);
       }},
      {"select", VAREZ_OK,
       [](varez_document* doc) {
         return varez_document_select(doc, "CAP_100N", "SMD0603", "CAP_100N_B");
       }},
      {"add a factory part", VAREZ_OK,
       [](varez_document* doc) {
         return varez_document_add_fpart(doc, "R1", "0805", "p", "h", 1, nullptr);
       }},
      {"remove a factory part", VAREZ_OK,
       [](varez_document* doc) { return varez_document_remove_fpart(doc, "CAP_100N", "SMD0603"); }},
      {"rename a factory part", VAREZ_OK,
       [](varez_document* doc) { return varez_fpart_rename(varez_fpart_at(doc, 0), "C2", "X"); }},
      {"add a library part", VAREZ_OK,
       [](varez_document* doc) {
         return varez_fpart_add_libpart(varez_fpart_at(doc, 1), "D2", "p", "s", 1, 0, 0, nullptr);
       }},
      {"remove a library part", VAREZ_OK,
       [](varez_document* doc) {
         return varez_fpart_remove_libpart(varez_fpart_at(doc, 0), "CAP_100N_A");
       }},
      {"rename a library part", VAREZ_OK,
       [](varez_document* doc) {
         return varez_libpart_rename(varez_libpart_at(varez_fpart_at(doc, 0), 1), "B2");
       }},
      {"refuse a name", VAREZ_ERR_TOO_LONG,
       [](varez_document* doc) {
         char too_long[101] = {};
         std::fill(too_long, too_long + 100, 'h');
         return varez_fpart_set_hint(varez_fpart_at(doc, 0), too_long);
       }},
  };
  for (const Operation& operation : operations) EveryAllocation(operation);
}

TEST_F(CapiMemoryTest, Keys) {
  const std::string key_file = dir_.File("one.keys");
  const std::vector<Operation> operations = {
      {"add a key", VAREZ_OK,
       [](varez_document*) { return varez_add_key("memory-two", kKey, sizeof kKey); },
       std::string(), true},
      {"use a key file", VAREZ_OK,
       [key_file](varez_document*) { return varez_use_key_file(key_file.c_str()); }, std::string(),
       true},
      {"walk the keys", VAREZ_OK,
       [](varez_document*) {
         std::string names;
         return varez_each_key(CollectKey, &names);
       }},
      {"a key identifier", VAREZ_OK,
       [](varez_document*) {
         char id[VAREZ_KEY_ID_HEX_SIZE];
         return varez_key_id_hex("abc", id, sizeof id);
       }},
  };
  for (const Operation& operation : operations) EveryAllocation(operation);
}

}  // namespace
}  // namespace capi_test
