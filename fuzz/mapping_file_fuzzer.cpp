// The reader on a file: plain with line feeds or with carriage returns and
// line feeds, or the encrypted container under a configured key (as the
// library writes it, with its integrity record, or as an older writer did,
// without), under a key that is not configured, or with no keys at all.
// Whatever the file holds, Read gives the same result, the same report and
// the same document as the reader over the text in memory, and a file that
// does not open leaves the document exactly as it was. A reader that does not
// know the integrity record, given the decrypted text with it, reads the same
// document, and the quote check gives the same answer with it as without.
//
// Input: one byte that chooses the form of the file, then the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "mapfile/quote_check.h"
#include "model_env.h"
#include "reference_crypto.h"
#include "varez/diagnostics.h"
#include "varez/document.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"

namespace {

using varez_fuzz::DocumentValues;

enum Form { kPlain, kCrLf, kEncrypted, kEncryptedCrLf, kNoKeys, kOtherKey, kForms };

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A document that holds something, to show that a failed open leaves it.
void FillSomething(VAREZ& document) {
  char name[] = "KEEP", cell[] = "", path[] = "kept";
  auto* factory = new QV_MapFPart(name, cell, path, false);
  auto* list = new QV_MapLibList;
  char part_name[] = "P";
  list->Insert(new QV_MapLibPart(part_name, path, true, cell, false, false));
  document.Insert(factory, list);
  document.SetVersion(41);
}

// What the reader makes of `text` in memory, read into a document that
// holds what the file's read held before.
struct MemoryRead {
  EQV_RM_RetVal result = EQV_RM_Failure;
  varez::ReadReport report;
  DocumentValues values;
};

MemoryRead ReadFromMemory(const std::string& text) {
  VAREZ document;
  FillSomething(document);
  // Shares the records that the read lets go, so that they can be freed.
  VAREZ old(document);
  MemoryRead read;
  read.result = varez::ReadMappingText(document, text.data(), text.size(), &read.report);
  read.values = varez_fuzz::Snapshot(document);
  varez_fuzz::DestroyAll(document);
  varez_fuzz::DestroyAll(old);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Form form = static_cast<Form>(data[0] % kForms);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string bytes = form == kCrLf || form == kEncryptedCrLf ? WithCrLf(text) : text;
  const std::string iv(16, static_cast<char>(size));
  // As the library writes it: with the integrity record when it holds a
  // factory part. With carriage returns, as an older writer did: without.
  std::string sealed;
  if (form == kEncrypted) {
    sealed = varez_fuzz::ReferenceSealed(bytes, varez_fuzz::kKeyA);
    bytes = varez_fuzz::ReferenceContainer(sealed, varez_fuzz::kKeyNameA, varez_fuzz::kKeyA, iv);
  } else if (form == kEncryptedCrLf || form == kNoKeys) {
    bytes = varez_fuzz::ReferenceContainer(bytes, varez_fuzz::kKeyNameA, varez_fuzz::kKeyA, iv);
  } else if (form == kOtherKey) {
    bytes = varez_fuzz::ReferenceContainer(bytes, "fuzz-key-c", varez_fuzz::kKeyA, iv);
  }
  // What the open must give, by the reference: the plain text, or why not
  // (no key, damaged; also plain bytes that happen to look like a container,
  // and decryptions that are not mapping text).
  using varez_fuzz::ContainerVerdict;
  ContainerVerdict expected;
  if (form == kNoKeys) {
    varez_fuzz::UseNoKeys();
    expected = varez_fuzz::ReferenceOpenWithoutKeys(bytes);
  } else {
    varez_fuzz::UseKeys(true);
    expected = varez_fuzz::ReferenceOpen(bytes, varez_fuzz::kKeyNameA, varez_fuzz::kKeyA,
                                         varez_fuzz::kKeyNameB, varez_fuzz::kKeyB);
  }
  const bool opens = expected.kind == ContainerVerdict::kPlain;

  varez_test::ModelEnv model;
  model.AddDirectory("/maps");
  model.PutFile("/maps/board.map", bytes);
  char path[] = "/maps/board.map";

  VAREZ from_file;
  FillSomething(from_file);
  // Shares the records that a read lets go, so that they can be freed.
  VAREZ old_file(from_file);
  const DocumentValues before = varez_fuzz::Snapshot(from_file);
  varez::ReadReport file_report;
  const EQV_RM_RetVal file_result =
      varez::ReadMappingFile(from_file, path, form == kEncrypted, &file_report);

  if (!opens) {
    FUZZ_CHECK(file_result == EQV_RM_Failure, "a file that may not open was read");
    const EQV_File_RetVal wanted =
        expected.kind == ContainerVerdict::kNoKey ? EQV_File_NoKey : EQV_File_Damaged;
    FUZZ_CHECK(file_report.open_result == wanted,
               "open result " + std::to_string(file_report.open_result));
    FUZZ_CHECK(varez_fuzz::Snapshot(from_file) == before,
               "a failed open changed the document:\n" +
                   varez_fuzz::Describe(varez_fuzz::Snapshot(from_file)));
    FUZZ_CHECK(from_file.DoesQvmContainQuotes(path, true) == EQV_RM_Failure, "quote check");
  } else {
    // The reference: the text as the library promises to deliver it, read
    // from memory.
    const std::string& plain = expected.text;
    const MemoryRead text = ReadFromMemory(plain);
    FUZZ_CHECK(file_result == text.result, "results differ");
    FUZZ_CHECK(file_report.open_result == EQV_File_Success, "open failed");
    FUZZ_CHECK(file_report.line == text.report.line && file_report.reason == text.report.reason,
               "file: " + std::to_string(file_report.line) + " " + file_report.reason +
                   "\ntext: " + std::to_string(text.report.line) + " " + text.report.reason);
    const DocumentValues file_values = varez_fuzz::Snapshot(from_file);
    FUZZ_CHECK(file_values == text.values, "file:\n" + varez_fuzz::Describe(file_values) +
                                               "text:\n" + varez_fuzz::Describe(text.values));
    FUZZ_CHECK(
        from_file.DoesQvmContainQuotes(path, false) == varez::mapfile::CheckQuotesInText(plain),
        "quote check differs");
    if (form == kEncrypted) {
      // The decrypted text as another program gets it, the record included.
      const std::string whole = varez_fuzz::DropCarriageReturns(sealed);
      const MemoryRead with_record = ReadFromMemory(whole);
      FUZZ_CHECK(with_record.result == file_result && with_record.report.line == file_report.line &&
                     with_record.values == file_values,
                 "the text with its record reads otherwise");
      FUZZ_CHECK(
          varez::mapfile::CheckQuotesInText(whole) == varez::mapfile::CheckQuotesInText(plain),
          "the record changes the quote check");
    }
    // What the file's read let go.
    varez_fuzz::DestroyAll(old_file);
  }
  varez_fuzz::DestroyAll(from_file);
  return 0;
}
