// The installer's edit of PATH: what it adds, when it leaves the value
// alone, and that the uninstaller's removal gives back the value as it was.
#include "packaging/path_entry/path_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using varez::packaging::AppendOutcome;
using varez::packaging::AppendPathEntry;
using varez::packaging::kMaxPathValueLength;
using varez::packaging::RemovePathEntry;

constexpr wchar_t kBin[] = L"C:\\Users\\me\\AppData\\Local\\Programs\\varez\\bin";

// One starting value and what AppendPathEntry must make of it. For kAlreadyThere and kTooLong,
// `after` repeats `before`, since a call that adds nothing must leave the string untouched.
struct AppendCase {
  const char* what;
  std::wstring before;
  AppendOutcome outcome;
  std::wstring after;
};

TEST(PathList, AppendsUnlessTheFolderIsThereAndRemovalRestoresTheValue) {
  const std::wstring bin = kBin;
  // Builds 3897 characters: 200 entries of 18 to 20 characters each, then a last folder without a
  // closing semicolon.
  const std::wstring many_folders = [] {
    std::wstring value;
    for (int i = 0; i < 200; ++i) value += L"C:\\Tools\\folder-" + std::to_wstring(i) + L";";
    return value + L"C:\\Last";
  }();
  // A non-empty value gets a semicolon of its own before the entry, even if it already ends in
  // one: "C:\\Windows;" becomes "C:\\Windows;;" plus the folder. Reusing the old semicolon would
  // give the same text as starting from "C:\\Windows", and removal could not tell which to
  // restore. The search for an existing entry ignores case, a trailing backslash and surrounding
  // quotes, but compares whole elements, so "bin2" does not count as "bin".
  const AppendCase cases[] = {
      {"no value yet", L"", AppendOutcome::kAppended, bin},
      {"one folder", L"C:\\Windows", AppendOutcome::kAppended, L"C:\\Windows;" + bin},
      {"a value ending in ;", L"C:\\Windows;", AppendOutcome::kAppended, L"C:\\Windows;;" + bin},
      {"far beyond an installer's 1024 characters", many_folders, AppendOutcome::kAppended,
       many_folders + L";" + bin},
      {"a folder that only begins alike", L"C:\\A;" + bin + L"2", AppendOutcome::kAppended,
       L"C:\\A;" + bin + L"2;" + bin},
      {"the same folder", L"C:\\A;" + bin + L";C:\\B", AppendOutcome::kAlreadyThere,
       L"C:\\A;" + bin + L";C:\\B"},
      {"in other case, with a backslash", L"c:\\users\\ME\\appdata\\local\\programs\\VAREZ\\BIN\\",
       AppendOutcome::kAlreadyThere, L"c:\\users\\ME\\appdata\\local\\programs\\VAREZ\\BIN\\"},
      {"quoted", L"\"" + bin + L"\"", AppendOutcome::kAlreadyThere, L"\"" + bin + L"\""},
      {"too long with it", std::wstring(kMaxPathValueLength - bin.size(), L'x'),
       AppendOutcome::kTooLong, std::wstring(kMaxPathValueLength - bin.size(), L'x')},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring value = c.before;
    EXPECT_EQ(AppendPathEntry(&value, bin), c.outcome);
    EXPECT_EQ(value, c.after);
    // Only an appended entry is taken out again; after kAlreadyThere the entry was there before
    // the call.
    if (c.outcome == AppendOutcome::kAppended) {
      EXPECT_TRUE(RemovePathEntry(&value, bin));
      EXPECT_EQ(value, c.before);
    }
  }
  // Exactly as long as Windows allows is still taken.
  std::wstring full(kMaxPathValueLength - bin.size() - 1, L'x');
  // The x's, one semicolon and the folder add up to exactly the limit. The "too long with it" case
  // starts one character longer and so ends one past it.
  EXPECT_EQ(AppendPathEntry(&full, bin), AppendOutcome::kAppended);
  EXPECT_EQ(full.size(), kMaxPathValueLength);
}

struct RemoveCase {
  const char* what;
  std::wstring before;
  bool removed;
  std::wstring after;
};

TEST(PathList, RemovesOnlyTheExactEntry) {
  const std::wstring bin = kBin;
  // Unlike the search when appending, removal matches the element's exact text. One separator goes
  // with the entry, and empty elements stay: "C:\\A;;bin;" leaves "C:\\A;;".
  const RemoveCase cases[] = {
      {"moved to the middle", L"C:\\A;" + bin + L";C:\\B", true, L"C:\\A;C:\\B"},
      {"moved to the front", bin + L";C:\\B", true, L"C:\\B"},
      {"alone", bin, true, L""},
      {"twice: the last one goes", bin + L";C:\\A;" + bin, true, bin + L";C:\\A"},
      {"beside empty elements", L"C:\\A;;" + bin + L";", true, L"C:\\A;;"},
      {"changed by the user (case)", L"C:\\A;c:\\users\\me\\appdata\\local\\programs\\varez\\bin",
       false, L"C:\\A;c:\\users\\me\\appdata\\local\\programs\\varez\\bin"},
      {"changed by the user (backslash)", L"C:\\A;" + bin + L"\\", false, L"C:\\A;" + bin + L"\\"},
      {"gone", L"C:\\A;C:\\B", false, L"C:\\A;C:\\B"},
      {"no value", L"", false, L""},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring value = c.before;
    // The result tells whether an entry was taken out; when it is false, the value must come back
    // unchanged.
    EXPECT_EQ(RemovePathEntry(&value, bin), c.removed);
    EXPECT_EQ(value, c.after);
  }
}

}  // namespace
