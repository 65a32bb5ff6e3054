/*
 * Reads one corpus through each reader and aborts at the first disagreement. The plain VAREZ::Read
 * is the yardstick: its part count and version are checked against the generator's, then the other
 * readers' documents are compared with it record by record. The write check comes last and works
 * on that same yardstick document, since its text can only be judged once the records are known to
 * be right.
 */
#include "bench/mapfile_verify.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/mapfile_fixture.h"
#include "bench/mapfile_gen.h"
#include "bench/references/document_records.h"
#include "bench/references/literal_reader.h"
#if VAREZ_BENCH_HAVE_RAPIDJSON
#include "bench/references/rapidjson_reader.h"
#endif
#include "varez/outside/rirarav.h"

namespace varez_bench {
namespace {

// Owns what a reader put into it.
class ScratchDocument {
 public:
  // Deletes the library parts along with the records, so no pointer taken from the document may be
  // used after this object is gone.
  ~ScratchDocument() { DestroyRecords(document_); }
  VAREZ& operator*() { return document_; }
  VAREZ* operator->() { return &document_; }

 private:
  VAREZ document_;
};

void ExpectSame(VAREZ& expected, VAREZ& actual, const std::string& reader) {
  std::string difference;
  if (!SameMapping(expected, actual, &difference)) {
    Abort(reader + " disagrees with VAREZ::Read: " + difference);
  }
}

// Binary mode keeps every byte as written. A file that cannot be opened gives an empty string,
// which then fails the caller's comparison.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The generated text as a Read leaves it: the library parts' paths and
// generic paths have passed through QV_FixPathDelimiters.
std::string AsRead(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Moves past the newline so that each piece keeps its own: "ab\ncd" splits at 0 to 3 and 3 to
    // 5, and a last line without a newline ends with the text.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    // rfind from position 0 can match only at the start of the line, which makes it a prefix test.
    if (line.rfind("QVP1: ", 0) == 0 || line.rfind("QVP2: ", 0) == 0) {
      QV_FixPathDelimiters(line.data());
    }
    result += line;
    start = end;
  }
  return result;
}

void ExpectWriteGivesCorpus(VAREZ& document, const Corpus& corpus) {
  UseKey(false);
  std::string path = WorkspacePath("verify.map");
  // Taken before Write, which is expected to count the version up: a document at 9 must give
  // "Version: 10". The replacement may be longer than the line it replaces.
  const unsigned version = document.GetVersion();
  if (!document.Write(path.data(), false, false)) Abort("VAREZ::Write failed on " + path);
  const std::string before = "Version: " + std::to_string(version) + "\n";
  const std::string after = "Version: " + std::to_string(version + 1) + "\n";
  std::string expected = AsRead(corpus.text);
  if (expected.compare(0, before.size(), before) != 0)
    Abort("the generated text has no version line");
  expected.replace(0, before.size(), after);
  if (expected == corpus.text) Abort("the generated text holds no path with a backslash");
  if (FileText(path) != expected) {
    Abort("VAREZ::Write of the document read from the generated text gives another text");
  }
  std::filesystem::remove(path);
  // Undoes the count so that the document has the version it was read with.
  document.SetVersion(version);
}

}  // namespace

void VerifyReadersAgree(std::size_t factory_parts) {
  const Corpus& corpus = CorpusFor(factory_parts);
  UseKey(true);

  ScratchDocument library;
  // A copy, because Read is handed a writable pointer and the corpus is const.
  std::string plain = corpus.plain_path;
  if (library->Read(plain.data(), false) != EQV_RM_Success) Abort("VAREZ::Read failed");
  if (library->GetNumOfFactoryParts() != static_cast<int>(factory_parts) ||
      library->GetVersion() != kGeneratedVersion) {
    Abort("VAREZ::Read gives " + std::to_string(library->GetNumOfFactoryParts()) +
          " factory parts and version " + std::to_string(library->GetVersion()));
  }

  // Each reader gets a new document, so records left by another reader cannot hide one that it
  // failed to fill.
  ScratchDocument encrypted;
  std::string cipher = corpus.encrypted_path;
  if (encrypted->Read(cipher.data(), true) != EQV_RM_Success) {
    Abort("VAREZ::Read of the encrypted file failed");
  }
  ExpectSame(*library, *encrypted, "VAREZ::Read of the encrypted file");

  ScratchDocument literal;
  if (ReadMappingLiterally(*literal, plain.data(), false) != EQV_RM_Success) {
    Abort("the literal reader failed");
  }
  ExpectSame(*library, *literal, "the literal reader");

#if VAREZ_BENCH_HAVE_RAPIDJSON
  ScratchDocument json;
  std::string error;
  if (!ReadMappingJson(*json, JsonPathFor(factory_parts).c_str(), &error)) {
    Abort("the RapidJSON reader failed: " + error);
  }
  ExpectSame(*library, *json, "the RapidJSON reader");
#endif

  ExpectWriteGivesCorpus(*library, corpus);
}

}  // namespace varez_bench
