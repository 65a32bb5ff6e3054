#include "bench/mapfile_verify.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/mapfile_fixture.h"
#include "bench/mapfile_gen.h"
#include "bench/references/document_records.h"
#include "bench/references/literal_reader.h"
#include "bench/references/rapidjson_reader.h"
#include "bench/references/records_only.h"
#include "varez/diagnostics.h"

namespace varez_bench {
namespace {

// Owns what a reader put into it.
class ScratchDocument {
 public:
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

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ExpectWriteGivesCorpus(VAREZ& document, const Corpus& corpus) {
  UseKey(false);
  std::string path = WorkspacePath("verify.map");
  const unsigned version = document.GetVersion();
  if (!document.Write(path.data(), false, false)) Abort("VAREZ::Write failed on " + path);
  const std::string before = "Version: " + std::to_string(version) + "\n";
  const std::string after = "Version: " + std::to_string(version + 1) + "\n";
  std::string expected = corpus.text;
  if (expected.compare(0, before.size(), before) != 0) Abort("the generated text has no version line");
  expected.replace(0, before.size(), after);
  if (FileText(path) != expected) {
    Abort("VAREZ::Write of the document read from the generated text gives another text");
  }
  document.SetVersion(version);
}

}  // namespace

void VerifyReadersAgree(std::size_t factory_parts) {
  const Corpus& corpus = CorpusFor(factory_parts);
  UseKey(true);

  ScratchDocument library;
  std::string plain = corpus.plain_path;
  if (library->Read(plain.data(), false) != EQV_RM_Success) Abort("VAREZ::Read failed");
  if (library->GetNumOfFactoryParts() != static_cast<int>(factory_parts) ||
      library->GetVersion() != kGeneratedVersion) {
    Abort("VAREZ::Read gives " + std::to_string(library->GetNumOfFactoryParts()) +
          " factory parts and version " + std::to_string(library->GetVersion()));
  }

  ScratchDocument encrypted;
  std::string cipher = corpus.encrypted_path;
  if (encrypted->Read(cipher.data(), true) != EQV_RM_Success) {
    Abort("VAREZ::Read of the encrypted file failed");
  }
  ExpectSame(*library, *encrypted, "VAREZ::Read of the encrypted file");

  ScratchDocument text;
  varez::ReadReport report{};
  if (varez::ReadMappingText(*text, corpus.text.data(), corpus.text.size(), &report) !=
      EQV_RM_Success) {
    Abort("varez::ReadMappingText failed at line " + std::to_string(report.line) + ": " +
          report.reason);
  }
  ExpectSame(*library, *text, "varez::ReadMappingText");

  ScratchDocument literal;
  if (ReadMappingLiterally(*literal, plain.data(), false) != EQV_RM_Success) {
    Abort("the literal reader failed");
  }
  ExpectSame(*library, *literal, "the literal reader");

  ScratchDocument json;
  std::string error;
  if (!ReadMappingJson(*json, JsonPathFor(factory_parts).c_str(), &error)) {
    Abort("the RapidJSON reader failed: " + error);
  }
  ExpectSame(*library, *json, "the RapidJSON reader");

  std::vector<GeneratedFactoryPart> model;
  for (std::size_t i = 0; i < factory_parts; ++i) model.push_back(MakeFactoryPart(kMappingSeed, i));
  ScratchDocument built;
  BuildRecords(*built, kGeneratedVersion, model);
  ExpectSame(*library, *built, "the records made from the generated values");

  ExpectWriteGivesCorpus(*library, corpus);
}

}  // namespace varez_bench
