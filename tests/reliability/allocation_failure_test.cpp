// Running out of memory at every allocation in turn, during Read, Write, the
// quote check, the streams and the key configuration: no exception leaves
// the library's file operations, the result says failure, the file on disk
// keeps its old text whole, and the document is as a failed read leaves it
// (what was read before stays, every factory part with its list). The
// sanitize build adds: nothing leaks, nothing is used after it is freed.
//
// These entry points turn an allocation failure into their failure result;
// the record, list, document and key table operations let std::bad_alloc
// through, as the standard containers do (docs/reliability.md says which is
// which).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "counting_new.h"
#include "mapfile/document_access.h"
#include "reliability_support.h"
#include "varez/diagnostics.h"
#include "varez/keys.h"
#include "varez/map_lib_list.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"
#include "varez/write_report.h"

namespace reliability_test {
namespace {

using varez_test::ReadBytes;
using varez_test::TempDir;

std::size_t& Points() {
  static std::size_t points = 0;
  return points;
}

// For the 1st, 2nd, ... allocation: makes the objects the operation needs
// (`prepare`, nothing counted), runs the operation with that allocation
// failing (`run`), and checks what it left (`check`, told whether the
// failure was reached; false on a broken promise). An exception that leaves
// `run` is a failure of the test. Ends with the first n that the operation
// does not reach: it then ran through, and must have succeeded.
void EveryAllocation(const std::string& label, const std::function<void()>& prepare,
                     const std::function<void()>& run, const std::function<bool(bool)>& check) {
  for (std::size_t n = 1;; ++n) {
    prepare();
    bool reached = false;
    std::string escaped;
    {
      FailingAllocation failing(n);
      try {
        run();
      } catch (const std::exception& error) {
        escaped = error.what();
      }
      reached = failing.failed();
    }
    ++Points();
    ASSERT_TRUE(escaped.empty()) << label << ": allocation " << n << " failed and " << escaped
                                 << " left the library";
    ASSERT_TRUE(check(reached)) << label << ": allocation " << n
                                << (reached ? " failed" : " was not reached (no failure)");
    if (!reached) {
      ::testing::Test::RecordProperty(label, static_cast<int>(n));
      return;
    }
  }
}

// Every factory part of the factory-part list has its list in the
// dictionary: a failed read leaves no half-made factory part.
bool Consistent(VAREZ& document) {
  using varez::detail::DocumentAccess;
  QVS_List_Iterator walk(DocumentAccess::FactoryList(document));
  while (QVS_Obj* key = walk()) {
    if (DocumentAccess::Dictionary(document).findValue(key) == nullptr) return false;
  }
  return static_cast<unsigned>(document.GetNumOfFactoryParts()) <=
         DocumentAccess::FactoryList(document).entries();
}

class AllocationFailureTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    std::printf("allocation failures: %zu points tried\n", Points());
  }
  void SetUp() override {
    file_ = dir_.File("board.map");
    OwnedDocument document;
    Fill(document, Generation(1));
    std::vector<char> path = Chars(file_);
    ASSERT_TRUE(document->Write(path.data(), false, encrypted_));
    old_bytes_ = ReadBytes(file_);
  }
  bool OnlyTheFile() {
    for (const std::string& name : dir_.Entries()) {
      if (name != "board.map" && !IsBackupName(name)) return false;
    }
    return true;
  }

  TestKeys keys_;
  TempDir dir_;
  std::string file_;
  std::string old_bytes_;
  bool encrypted_ = false;
};

TEST_F(AllocationFailureTest, ReadFailsWholeAndLeavesAConsistentDocument) {
  for (const bool encrypted : {false, true}) {
    encrypted_ = encrypted;
    SetUp();
    std::vector<char> path = Chars(file_);
    std::unique_ptr<OwnedDocument> document;
    EQV_RM_RetVal result = EQV_RM_Success;
    varez::ReadReport report;
    const auto prepare = [&] {
      document = std::make_unique<OwnedDocument>();
      report = varez::ReadReport();
    };
    EveryAllocation(
        encrypted ? "Read encrypted" : "Read plain", prepare,
        [&] { result = (*document)->Read(path.data(), encrypted); },
        [&](bool failed) {
          if (!failed) return result == EQV_RM_Success && (*document)->GetVersion() == 1;
          return Consistent(**document);
        });
    EveryAllocation(
        encrypted ? "ReadMappingFile encrypted" : "ReadMappingFile plain", prepare,
        [&] { result = varez::ReadMappingFile(**document, path.data(), encrypted, &report); },
        [&](bool failed) {
          if (!failed) return result == EQV_RM_Success && report.result == EQV_RM_Success;
          return Consistent(**document) &&
                 (result == EQV_RM_Success || report.result == EQV_RM_Failure);
        });
    EveryAllocation(
        "DoesQvmContainQuotes", prepare,
        [&] { result = (*document)->DoesQvmContainQuotes(path.data(), encrypted); },
        [&](bool failed) { return failed ? result != EQV_RM_NoQuotes : result == EQV_RM_Success; });
    document.reset();
  }
}

TEST_F(AllocationFailureTest, WriteKeepsTheOldTextWhole) {
  for (const bool encrypted : {false, true}) {
    for (const bool keep : {false, true}) {
      encrypted_ = encrypted;
      SetUp();
      std::vector<char> path = Chars(file_);
      const std::string new_text = TextOf(Generation(2), 2);
      std::unique_ptr<OwnedDocument> document;
      bool written = false;
      EveryAllocation(
          std::string("Write ") + (encrypted ? "encrypted" : "plain") +
              (keep ? ", backup kept" : ""),
          [&] {
            document = std::make_unique<OwnedDocument>();
            Fill(*document, Generation(2));
            (*document)->SetVersion(1);
          },
          [&] { written = (*document)->Write(path.data(), keep, encrypted); },
          [&](bool failed) {
            const std::string now = ReadBytes(file_);
            bool kept = OnlyTheFile();
            if (written) {
              kept = kept && PlainText(now) == new_text;
              varez_test::WriteBytes(file_, old_bytes_);  // the next run starts over
            } else {
              kept = kept && now == old_bytes_;
            }
            for (const std::string& name : dir_.Entries()) {
              if (IsBackupName(name)) std::remove(dir_.File(name).c_str());
            }
            return failed ? kept : kept && written;
          });
      document.reset();
      if (HasFailure()) return;
    }
  }
}

TEST_F(AllocationFailureTest, StreamsOpenAndCloseOrFailCleanly) {
  for (const bool encrypted : {false, true}) {
    encrypted_ = encrypted;
    SetUp();
    std::vector<char> path = Chars(file_);
    std::unique_ptr<roz_iefstream> input;
    EQV_File_RetVal opened = EQV_File_CannotOpen;
    std::size_t lines = 0;
    EveryAllocation(
        "input stream",
        [&] {
          input = std::make_unique<roz_iefstream>();
          lines = 0;
        },
        [&] {
          opened = QV_OpenFile(path.data(), EQV_OpenFile_Read, *input, encrypted);
          if (opened != EQV_File_Success) return;
          std::string line;
          while (std::getline(*input, line)) ++lines;
          QV_CloseFile(*input);
          input.reset();
        },
        [&](bool failed) {
          // A failed open leaves the stream unattached.
          if (opened != EQV_File_Success && input && input->rdbuf()->is_open) return false;
          input.reset();
          return failed || (opened == EQV_File_Success && lines > 5);
        });
    std::unique_ptr<roz_oefstream> output;
    EQV_File_RetVal closed = EQV_File_CannotOpen;
    EveryAllocation(
        "output stream",
        [&] {
          output = std::make_unique<roz_oefstream>();
          closed = EQV_File_CannotOpen;
        },
        [&] {
          if (QV_OpenFile(path.data(), EQV_OpenFile_Write, *output, encrypted) ==
              EQV_File_Success) {
            *output << "Version: 5\n\n";
            closed = QV_CloseFile(*output);
          }
          output.reset();
        },
        [&](bool failed) {
          output.reset();
          const std::string now = ReadBytes(file_);
          const bool whole = closed == EQV_File_Success
                                 ? PlainText(now) == std::optional<std::string>("Version: 5\n\n")
                                 : now == old_bytes_;
          if (closed == EQV_File_Success) varez_test::WriteBytes(file_, old_bytes_);
          return whole && OnlyTheFile() && (failed || closed == EQV_File_Success);
        });
    if (HasFailure()) return;
  }
}

TEST_F(AllocationFailureTest, KeyConfigurationFailsWithoutKeysOrSucceedsWhole) {
  const std::string key_file = dir_.File("keys");
  varez_test::WriteBytes(key_file, std::string("one ") + varez_test::kKeyHex + "\n");
  roz_keytable table;
  table.names = {"one", "two"};
  table.numbers = {1, 2};
  const std::string key = varez_test::FromHex(varez_test::kKeyHex);
  table.keys = {std::vector<unsigned char>(key.begin(), key.end()),
                std::vector<unsigned char>(key.begin(), key.end())};
  bool done = false;
  std::string error, hex;
  const auto nothing = [&] {
    error.clear();
    error.reserve(200);  // the message's room is the caller's
    done = false;
  };
  EveryAllocation(
      "InstallKeyTable", nothing, [&] { done = varez::InstallKeyTable(table, &error); },
      [&](bool failed) {
        const bool has_key = varez::HasWriteKey();
        varez::ClearKeys();
        return done == has_key && (failed || done);
      });
  EveryAllocation(
      "UseKeyFile", nothing, [&] { done = varez::UseKeyFile(key_file.c_str(), &error); },
      [&](bool failed) {
        const bool has_key = varez::HasWriteKey();
        varez::ClearKeys();
        return done == has_key && (failed || done);
      });
  EveryAllocation(
      "KeyIdHex", nothing, [&] { hex = varez::KeyIdHex("one"); },
      [&](bool failed) { return hex.size() == 64 || (failed && hex.empty()); });
  std::vector<char> path = Chars(file_);
  varez::FileInfo info;
  EveryAllocation(
      "InspectFile", nothing, [&] { done = varez::InspectFile(path.data(), &info, &error); },
      [&](bool failed) { return failed || (done && info.exists); });
}

// The functions over whole texts in memory and the key listings: out of
// memory they fail with their outputs empty, and the file written keeps its
// old text.
TEST_F(AllocationFailureTest, TextAndKeyFunctionsFailWithEmptyOutputs) {
  OwnedDocument document;
  Fill(document, Generation(2));
  std::string plain, encoded;
  ASSERT_TRUE(varez::FormatMappingText(*document, &plain, nullptr));
  ASSERT_TRUE(varez::EncodeMappingText(plain.data(), plain.size(), true, &encoded, nullptr));
  std::string out, reason;
  bool done = false;
  const auto fresh = [&] {
    out.clear();
    reason.clear();
    reason.reserve(200);  // the message's room is the caller's
    done = false;
  };
  // Whole when it succeeded; failed, with nothing given, when an allocation did.
  const auto gives = [&](const std::function<bool()>& whole) {
    return [&, whole](bool failed) { return done ? whole() : failed && out.empty(); };
  };
  EveryAllocation(
      "FormatMappingText", fresh,
      [&] { done = varez::FormatMappingText(*document, &out, &reason); },
      gives([&] { return out == plain; }));
  EveryAllocation(
      "EncodeMappingText", fresh,
      [&] { done = varez::EncodeMappingText(plain.data(), plain.size(), true, &out, &reason); },
      gives([&] { return PlainText(out) == std::optional<std::string>(plain); }));
  EveryAllocation(
      "DecodeMappingBytes", fresh,
      [&] {
        done = varez::DecodeMappingBytes(encoded.data(), encoded.size(), &out, &reason) ==
               EQV_File_Success;
      },
      gives([&] { return out == plain; }));
  EveryAllocation(
      "MakeKeyLine", fresh, [&] { done = varez::MakeKeyLine("fresh", &out, &reason); },
      gives([&] { return out.size() == 6 + 32; }));
  std::vector<varez::ConfiguredKey> listed;
  EveryAllocation(
      "ListConfiguredKeys",
      [&] {
        fresh();
        listed.clear();
      },
      [&] { done = varez::ListConfiguredKeys(&listed, &reason); },
      [&](bool failed) { return done ? !listed.empty() : failed && listed.empty(); });

  std::unique_ptr<OwnedDocument> read;
  varez::ReadDiagnostics diagnostics;
  EQV_RM_RetVal result = EQV_RM_Failure;
  EveryAllocation(
      "ReadMappingBytes", [&] { read = std::make_unique<OwnedDocument>(); },
      [&] {
        result = varez::ReadMappingBytes(**read, encoded.data(), encoded.size(), diagnostics);
      },
      [&](bool failed) {
        if (!failed) {
          return result == EQV_RM_Success &&
                 (*read)->GetNumOfFactoryParts() == document->GetNumOfFactoryParts();
        }
        return result == EQV_RM_Failure && Consistent(**read);
      });
  read.reset();

  const std::vector<char> path = Chars(file_);
  varez::WriteReport report;
  EveryAllocation(
      "WriteMappingText", fresh,
      [&] {
        done = varez::WriteMappingText(path.data(), plain.data(), plain.size(), false, nullptr,
                                       false, report);
      },
      [&](bool failed) {
        const std::string now = ReadBytes(file_);
        const bool whole = done ? now == plain : now == old_bytes_;
        if (done) varez_test::WriteBytes(file_, old_bytes_);
        return whole && OnlyTheFile() && (failed || done);
      });
}

}  // namespace
}  // namespace reliability_test
