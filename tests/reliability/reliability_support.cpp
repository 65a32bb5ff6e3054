/*
 * Builds test mapping documents whose content follows entirely from a generation number, a count
 * and a padding size, and recognises them again in files on disk. Writing goes from Generation
 * through Fill into a document that is written out; checking goes back from file bytes through
 * PlainText to GenerationOf, which rebuilds the expected text and compares it whole. The keys are
 * process-wide state, so encrypted files need them configured for both directions. The remaining
 * helpers predict a selection's result, fix a random seed and classify the file names that a write
 * leaves behind.
 */
#include "reliability_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <stdexcept>
#include <utility>

#include "files/file_text.h"
#include "mapfile/writer.h"
#include "streams/keys/key_configuration.h"
#include "test_support.h"
#include "varez/keys.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"
#include "varez/write_report.h"

namespace reliability_test {

std::vector<FactoryValues> Generation(unsigned generation, int count, std::size_t padding) {
  const std::string mark = std::to_string(generation);
  std::vector<FactoryValues> parts;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    FactoryValues factory;
    factory.name = "FP" + n + "_G" + mark;
    // Parts with an even index get a cell name and odd ones an empty one, so a count of two or
    // more covers both lookups.
    factory.cell_name = i % 2 == 0 ? "CELL" + n : "";
    factory.path = "C:\\lib\\fp\\g" + mark + "\\" + n + ".fp";
    LibPartValues first{"L" + n + "A_G" + mark,  "X7R", true,   false, false,
                        "C:\\lib\\gen\\" + mark, "",    "V" + n};
    LibPartValues second{"L" + n + "B_G" + mark,    "", false, true, i % 3 == 0, "",
                         "C:\\lib\\parts\\" + mark, ""};
    if (padding > 0) {
      // Paths are bounded by their field; the padding goes into extra parts.
      for (std::size_t made = 0, k = 0; made < padding; ++k) {
        LibPartValues filler{
            "F" + n + "_" + std::to_string(k) + "_G" + mark,   "", false, false, false,
            std::string(400, static_cast<char>('a' + k % 26)), "", ""};
        // Each filler counts as a flat 450 for its 400-character path and the rest of its record,
        // so the padding is approximate: 1000 gives three fillers (450, 900, 1350).
        made += 450;
        factory.parts.push_back(std::move(filler));
      }
    }
    // The two named parts go in front of the fillers, because NextSelection alternates between the
    // first two library parts.
    factory.parts.insert(factory.parts.begin(), {first, second});
    parts.push_back(std::move(factory));
  }
  return parts;
}

void Fill(OwnedDocument& document, const std::vector<FactoryValues>& parts) {
  for (const FactoryValues& factory : parts) document.Add(factory);
}

EQV_RM_RetVal RemoveAndFree(OwnedDocument& document, const FactoryValues& factory) {
  std::vector<char> name = Chars(factory.name), cell = Chars(factory.cell_name);
  // The list has to be fetched before Remove, which destroys the factory record it is looked up
  // through.
  QV_MapLibList* list = document->GetPartLibList(name.data(), cell.data());
  const EQV_RM_RetVal result = document->Remove(name.data(), cell.data(), true);
  // After a failed Remove the list still belongs to the document, so nothing is freed here.
  if (result == EQV_RM_Success && list != nullptr) {
    list->ResetIter();
    while (QV_MapLibPart* part = list->Iter()) delete part;
    delete list;
  }
  return result;
}

std::string TextOf(const std::vector<FactoryValues>& parts, unsigned version) {
  OwnedDocument document;
  Fill(document, parts);
  std::string text;
  if (!varez::mapfile::FormatMappingText(*document, version, text)) {
    throw std::runtime_error("a test document that the format cannot carry");
  }
  return text;
}

std::optional<unsigned> GenerationOf(const std::string& text, int count, std::size_t padding) {
  static const std::regex kVersion("^Version: ([0-9]+)\n");
  std::smatch match;
  if (!std::regex_search(text, match, kVersion)) return std::nullopt;
  const unsigned version = static_cast<unsigned>(std::stoul(match[1]));
  // Generation g is written with version g.
  if (TextOf(Generation(version, count, padding), version) != text) return std::nullopt;
  return version;
}

bool WriteGeneration(const std::string& file, unsigned generation, bool keep_backup, bool encrypted,
                     int count, std::size_t padding) {
  OwnedDocument document;
  Fill(document, Generation(generation, count, padding));
  // Write stores a version one above the document's, so generation 1 is set as 0 and lands in the
  // file as 1.
  document->SetVersion(generation - 1);
  std::vector<char> path = Chars(file);
  return document->Write(path.data(), keep_backup, encrypted);
}

std::optional<unsigned> GenerationIn(const std::string& file, int count, std::size_t padding) {
  const std::optional<std::string> text = PlainText(varez_test::ReadBytes(file));
  if (!text) return std::nullopt;
  return GenerationOf(*text, count, padding);
}

std::string NextSelection(const std::string& file, bool encrypted, const FactoryValues& factory,
                          std::string* after) {
  OwnedDocument document;
  std::vector<char> path = Chars(file), name = Chars(factory.name), cell = Chars(factory.cell_name);
  if (document->Read(path.data(), encrypted) != EQV_RM_Success) {
    ADD_FAILURE() << file << " does not read";
    return std::string();
  }
  const std::vector<FactoryValues> now = varez_test::Snapshot(*document);
  if (now.empty() || now[0].parts.size() < 2) {
    ADD_FAILURE() << file << " holds no factory part with two library parts";
    return std::string();
  }
  // If the first library part is selected the second is chosen, otherwise the first. The choice is
  // read from the file's first factory part, so the factory passed in must be that one.
  const std::string choice = now[0].parts[now[0].parts[0].select ? 1 : 0].name;
  std::vector<char> part = Chars(choice);
  // This changes only the document in memory; the file stays as it was, and the expected text is
  // formatted from the changed document.
  document->SelectLibPartForFactory(name.data(), cell.data(), part.data());
  std::string reason;
  if (!varez::FormatMappingText(*document, after, &reason)) ADD_FAILURE() << reason;
  return choice;
}

unsigned CrashSeed() {
  // The static initialiser runs once even when several threads call, so every caller gets the same
  // seed and it is printed once. An empty variable counts as unset, and text without leading
  // digits gives seed 0.
  static const unsigned seed = [] {
    const char* given = std::getenv("VAREZ_CRASH_SEED");
    const unsigned chosen = given != nullptr && *given != '\0'
                                ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                : std::random_device()();
    std::printf("crash test seed %u (VAREZ_CRASH_SEED=%u repeats it)\n", chosen, chosen);
    return chosen;
  }();
  return seed;
}

// The three vectors are parallel, one entry per key. Since the keys belong to the process, the end
// of one object also clears them for any other still alive.
TestKeys::TestKeys() {
  roz_keytable table;
  table.names.push_back("reliability-test");
  table.numbers.push_back(1);
  const std::string key = varez_test::FromHex(varez_test::kKeyHex);
  table.keys.emplace_back(key.begin(), key.end());
  std::string error;
  if (!varez::InstallKeyTable(table, &error)) throw std::runtime_error(error);
}

TestKeys::~TestKeys() { varez::ClearKeys(); }

std::optional<std::string> PlainText(std::string bytes) {
  // The local copy holds the key state for as long as the raw pointer taken from it is in use
  // below.
  const varez::streams::keys::KeyState keys = varez::streams::keys::CurrentKeys();
  if (varez::files::DecodeFileBytes(&bytes, keys.keys.get()) != EQV_File_Success) {
    return std::nullopt;
  }
  // Line endings are reduced so that the result can be compared with the text TextOf builds.
  varez::files::DropCarriageReturnsBeforeLineFeeds(bytes);
  return bytes;
}

bool IsTemporaryName(const std::string& name, const std::string& target) {
  static const std::regex kSuffix("\\.tmp-[0-9a-f]{12}");
  // The 17 is five characters for ".tmp-" plus twelve digits: for the nine-character "board.map"
  // the name must have 26.
  return name.size() == target.size() + 17 && name.compare(0, target.size(), target) == 0 &&
         std::regex_match(name.substr(target.size()), kSuffix);
}

bool IsBackupName(const std::string& name) {
  static const std::regex kBackup("board_[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.edm");
  return std::regex_match(name, kBackup);
}

bool IsOurTemporaryName(const std::string& name) {
  // Splitting at the last mark recovers the target, which must then be a name known here, since
  // IsTemporaryName accepts any target.
  const std::size_t mark = name.rfind(".tmp-");
  if (mark == std::string::npos) return false;
  const std::string target = name.substr(0, mark);
  return IsTemporaryName(name, target) && (target == "board.map" || IsBackupName(target));
}

}  // namespace reliability_test
