// Pieces shared by the reliability tests: documents whose every text tells
// their generation, the keys of the tests, and the names and plain texts of
// the files a write leaves.
#ifndef VAREZ_TESTS_RELIABILITY_SUPPORT_H
#define VAREZ_TESTS_RELIABILITY_SUPPORT_H

#include <optional>
#include <string>
#include <vector>

#include "mapfile_support.h"

namespace reliability_test {

using mapfile_test::FactoryValues;
using mapfile_test::LibPartValues;
using mapfile_test::OwnedDocument;
using varez_test::Chars;

// The factory parts of generation `generation`: `count` factory parts (at
// least one) whose names, paths and library parts carry the number, padded
// with `padding` bytes per part so that texts can be made large.
std::vector<FactoryValues> Generation(unsigned generation, int count = 3, std::size_t padding = 0);

// Adds `parts` to `document`.
void Fill(OwnedDocument& document, const std::vector<FactoryValues>& parts);

// Takes the factory part out with VAREZ::Remove (destroying its record) and
// frees the library list and parts that Remove leaves to its caller.
EQV_RM_RetVal RemoveAndFree(OwnedDocument& document, const FactoryValues& factory);

// The text Write gives for `parts` at `version`, as the library formats it.
std::string TextOf(const std::vector<FactoryValues>& parts, unsigned version);

// The generation a mapping text was made for (by TextOf of Generation), when
// it is exactly such a text; nothing otherwise.
std::optional<unsigned> GenerationOf(const std::string& text, int count = 3,
                                     std::size_t padding = 0);

// Writes generation `generation` of `count` factory parts padded with
// `padding` bytes each (version `generation`) to `file` with VAREZ::Write;
// its result.
bool WriteGeneration(const std::string& file, unsigned generation, bool keep_backup, bool encrypted,
                     int count = 3, std::size_t padding = 0);

// The generation the file at `file` holds whole (its plain text under the
// configured keys is exactly the text of one); nothing otherwise.
std::optional<unsigned> GenerationIn(const std::string& file, int count = 3,
                                     std::size_t padding = 0);

// The library part that a `varez select` of the factory part `factory`
// selects next in the mapping file at `file`: its first two library parts
// take turns, so that every select changes the file (one that changes
// nothing writes nothing). The text the file holds after it goes to *after.
// Empty, with a test failure, when the file does not read.
std::string NextSelection(const std::string& file, bool encrypted, const FactoryValues& factory,
                          std::string* after);

// The seed of the random moments of the crash tests, one for the whole run:
// VAREZ_CRASH_SEED when set, else a random one. Printed the first time
// ("crash test seed N"), so that a run can be repeated.
unsigned CrashSeed();

// The one test key as the process's keys (an installed table), and no keys
// again at the end.
class TestKeys {
 public:
  TestKeys();
  TestKeys(const TestKeys&) = delete;
  TestKeys& operator=(const TestKeys&) = delete;
  ~TestKeys();
};

// The plain text of a file's bytes as a read would take it: decrypted under
// the configured keys when they are the container, as they are otherwise;
// nothing when they do not decode.
std::optional<std::string> PlainText(std::string bytes);

// Whether `name` is the name of a temporary file of the atomic replace for a
// file named `target`: "<target>.tmp-" and 12 lower-case hex digits.
bool IsTemporaryName(const std::string& name, const std::string& target);

// Whether `name` is a backup name of the file named "board.map".
bool IsBackupName(const std::string& name);

// Whether `name` is a temporary name for board.map or one of its backups.
bool IsOurTemporaryName(const std::string& name);

}  // namespace reliability_test

#endif  // VAREZ_TESTS_RELIABILITY_SUPPORT_H
