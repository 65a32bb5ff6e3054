// The C++ wrapper (varez/cwrap.hpp) as a C++11 host uses it over the shared
// library: reading, walking with range-for, changing, writing, the errors as
// exceptions, and a callback that throws through a trampoline.
//
// Usage: capi_cwrap_test BOARD_MAP WORK_DIR. Exit status 0 when every check
// held.
#include "varez/cwrap.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A failed check only adds to this count, so main runs on to the end and turns the total into its
// exit status.
int failures = 0;

// The do/while wrapper makes the macro one statement that needs its own semicolon. A comma in the
// condition must sit inside parentheses, as the lambdas passed to StatusOf do, or the preprocessor
// splits the argument.
#define CHECK(condition)                                                   \
  do {                                                                     \
    if (!(condition)) {                                                    \
      std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                          \
    }                                                                      \
  } while (0)

using varez::cwrap::Document;
using varez::cwrap::Error;
using varez::cwrap::FactoryPart;
using varez::cwrap::LibraryPart;

// The status of what `run` threw as an Error; VAREZ_OK when it threw nothing.
template <class Run>
varez_status StatusOf(Run run, std::string* message = 0, unsigned* line = 0) {
  // Only Error is caught here; another exception type passes through to the caller. When nothing
  // is thrown, message and line keep their old values, so they mean something only after the
  // status has been checked.
  try {
    run();
  } catch (const Error& error) {
    if (message != 0) *message = error.what();
    if (line != 0) *line = error.line();
    return error.status();
  }
  return VAREZ_OK;
}

// Unrelated to Error, so catching it in main shows that the callback's own exception came through,
// not a status turned into an Error.
struct Stop {};

// Binary mode keeps each newline a single byte on every platform, so the file holds exactly the
// given text.
void WriteText(const std::string& path, const char* text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  CHECK(file != 0);
  // CHECK only counts the failure, so this return is what keeps a null stream away from fputs.
  if (file == 0) return;
  std::fputs(text, file);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: capi_cwrap_test BOARD_MAP WORK_DIR\n");
    return 2;
  }
  const std::string board = argv[1];
  const std::string work = argv[2];
  const std::string copy = work + "/copy.map";
  const std::string bad = work + "/bad.map";
  // A copy left by an earlier run would give the first write below a file to replace; a missing
  // one is no error here.
  std::remove(copy.c_str());
  WriteText(bad, "Version: 1\n\nFTP: \"x\"\nFPT: \"A\" \"B\"\n");

  Document document(board);
  std::vector<std::string> seen;
  // Flattens the walk in order, each part followed by its library parts: two parts and three
  // library parts give five entries. A part with an empty cell ends in a bare slash, as in
  // "DIODE_1/".
  for (FactoryPart part : document.factory_parts()) {
    seen.push_back(part.name() + "/" + part.cell());
    for (LibraryPart library : part.library_parts()) seen.push_back(library.name());
  }
  CHECK(seen.size() == 5 && seen[0] == "CAP_100N/SMD0603" && seen[2] == "CAP_100N_B" &&
        seen[3] == "DIODE_1/" && seen[4] == "DIODE_1_STD");
  CHECK(document.version() == 7 && document.size() == 2);
  FactoryPart diode = document.find("DIODE_1");
  CHECK(diode && !diode.selected() && !document.find("DIODE_1", "X"));
  CHECK(diode.find("DIODE_1_STD").obsolete() && !diode.find("NONE"));
  document.select("DIODE_1", "", "DIODE_1_STD");
  // diode was fetched before the select call, so it must show the document's present state, not a
  // snapshot.
  CHECK(diode.selected() == diode.find("DIODE_1_STD"));
  document.deselect("CAP_100N", "SMD0603");
  CHECK(!document.find("CAP_100N", "SMD0603").selected());

  // Changes, and what a file keeps of them.
  FactoryPart added = document.add("R1", "0805", "C:\\fp\\r.fp");
  // The last argument selects the new library part: the check below finds r1 selected with no call
  // to select.
  LibraryPart r1 = added.add("R1_STD", "C:\\lib\\r1", "Thick", true);
  r1.set_vendor("V7");
  added.rename("R2", "0805");
  CHECK(document.find("R2", "0805") == added && added.selected() == r1);
  document.write(copy, varez::cwrap::kPlain);
  // The first write created the file, so this one has something to back up.
  document.write(copy, varez::cwrap::kKeepBackup);
  const std::string backup = document.backup_path();
  CHECK(!backup.empty());
  std::remove(backup.c_str());
  Document back(copy);
  // The board starts at version 7 and is written twice, giving 9; another write above would shift
  // this number. The size is the original two parts plus R2.
  CHECK(back.version() == 9 && back.size() == 3);
  CHECK(back.find("R2", "0805").selected().vendor() == "V7");
  CHECK(varez::cwrap::ContainsQuotes(copy));
  Document moved(std::move(back));
  CHECK(moved.size() == 3 && back.handle() == 0);
  // Changes only the moved document in memory, so R2 stays in document for the duplicate check
  // below.
  moved.remove("R2", "0805");
  CHECK(moved.size() == 2);

  // Errors as exceptions, with status, message and line.
  std::string message;
  unsigned line = 0;
  CHECK(StatusOf([&] { Document missing(work + "/missing.map"); }, &message) == VAREZ_ERR_IO);
  CHECK(message.find("missing.map") != std::string::npos);
  CHECK(StatusOf([&] { document.read(bad); }, &message, &line) == VAREZ_ERR_NOT_MAPPING);
  CHECK(line == 4 && message.find("bad.map:4: ") != std::string::npos);
  // The failed read must leave the earlier three parts in place; the later checks still use them
  // and r1.
  CHECK(document.size() == 3);
  CHECK(StatusOf([&] { document.add(std::string(100, 'n')); }) == VAREZ_ERR_TOO_LONG);
  CHECK(StatusOf([&] { document.add("R2", "0805"); }) == VAREZ_ERR_EXISTS);
  CHECK(StatusOf([&] { document.remove("NONE"); }) == VAREZ_ERR_NOT_FOUND);
  CHECK(StatusOf([&] { r1.set_path("a\nb"); }) == VAREZ_ERR_BAD_VALUE);

  // Checking: every problem, or a callback that throws and stops the walk.
  const std::vector<varez::cwrap::Diagnostic> problems = varez::cwrap::CheckFile(bad);
  CHECK(problems.size() == 2 && problems[0].kind_name == "unknown-tag" &&
        problems[1].ends_reading && problems[1].line == 4);
  int calls = 0;
  bool stopped = false;
  try {
    // The file has two problems, so a single call shows that the throw ended the walk at the
    // first.
    varez::cwrap::CheckFile(bad, [&calls](const varez::cwrap::Diagnostic&) -> bool {
      ++calls;
      throw Stop();
    });
  } catch (const Stop&) {
    stopped = true;
  }
  CHECK(stopped && calls == 1);
  CHECK(varez::cwrap::CheckFile(board, [](const varez::cwrap::Diagnostic&) { return true; }));

  // Keys.
  const unsigned char key[VAREZ_KEY_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The key calls take no document, so the key set is shared; clearing it gives the checks a known
  // start.
  varez::cwrap::ClearKeys();
  CHECK(!varez::cwrap::HasWriteKey());
  varez::cwrap::AddKey("wrap-key", key, sizeof key);
  CHECK(StatusOf([&] { varez::cwrap::AddKey("wrap-key", key, sizeof key); }) == VAREZ_ERR_EXISTS);
  const std::vector<varez::cwrap::ConfiguredKey> keys = varez::cwrap::ConfiguredKeys();
  CHECK(keys.size() == 1 && keys[0].name == "wrap-key" &&
        keys[0].key_id_hex == varez::cwrap::KeyIdHex("wrap-key"));
  // A fixed value catches a change in how the id is derived from the name, which the comparison
  // above, made with the same function, would miss.
  CHECK(varez::cwrap::KeyIdHex("abc") ==
        "8655bf2067f09bb5317ab37f8a7a62b96e507e5bcd5eae39cac7e32b028dd81a");
  document.write(copy, varez::cwrap::kEncrypted);
  CHECK(Document(copy).size() == 3);
  varez::cwrap::ClearKeys();
  // The same file opened while the key was present, so the removed key alone accounts for this
  // error.
  CHECK(StatusOf([&] { Document(copy).size(); }) == VAREZ_ERR_NO_KEY);
  CHECK(!varez::cwrap::VersionString().empty());

  if (failures != 0) {
    std::fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  std::printf("the C++ wrapper held every check\n");
  return 0;
}
