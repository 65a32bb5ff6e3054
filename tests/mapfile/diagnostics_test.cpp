// The reader's account of a text: every line it skips or cannot take, with
// its line, kind and message; the verdicts; what a file that does not open
// tells; reading a whole file's bytes from memory.
#include "varez/diagnostics.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "mapfile_support.h"
#include "portable.h"
#include "varez/keys.h"
#include "varez/write_report.h"

namespace mapfile_test {
namespace {

using namespace std::string_literals;
using varez::CheckMode;
using varez::DiagnosticKind;
using varez::ReadDiagnostics;

// A diagnostic as a test compares it: kind, line, column, and a piece of the
// message that must be in it.
struct Expected {
  DiagnosticKind kind;
  unsigned line;
  // Counted in bytes from 1; 0 means that the diagnostic concerns the line as a whole.
  unsigned column;
  // Compared as a substring, so a case can pin down the part that matters and leave the rest of
  // the wording free.
  std::string says;
};

struct TextCase {
  const char* title;
  std::string text;
  // In the order the reader reports them. An empty list means the text must pass the strict check
  // as well.
  std::vector<Expected> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the title for a case, in place of
// a dump of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.title; }

FactoryValues Factory(const std::string& name, std::vector<LibPartValues> parts) {
  FactoryValues factory;
  factory.name = name;
  factory.parts = std::move(parts);
  return factory;
}

LibPartValues Part(const std::string& name) {
  LibPartValues part;
  part.name = name;
  return part;
}

// What Write writes for Factory(name, {Part(part)}).
std::string WrittenBlock(const std::string& name, const std::string& part) {
  // The blank after the factory part's name, the "NoSeries" and the three F are what Write puts
  // out for values left at their defaults; a change in either place has to be matched here.
  return "FPT: \"" + name + "\" \nFPH: \"\"\nQVP: \"" + part + "\" \"NoSeries\" F F F\n\n";
}

ReadDiagnostics ReadText(OwnedDocument& document, const std::string& text) {
  ReadDiagnostics diagnostics;
  // The size is passed along, so a text with a zero byte in it reaches the reader whole.
  varez::ReadMappingText(*document, text.data(), text.size(), diagnostics);
  return diagnostics;
}

std::string Describe(const ReadDiagnostics& diagnostics) {
  std::string all;
  // Goes by size(), the diagnostics kept, and not by total(), which also counts those dropped.
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    all += "\n  " + std::string(varez::DiagnosticKindName(diagnostics.at(i).kind)) + " " +
           varez::FormatDiagnostic("t", diagnostics.at(i));
  }
  return all;
}

class TextDiagnostics : public testing::TestWithParam<TextCase> {};

TEST_P(TextDiagnostics, TellEveryLineTheReaderDidNotTake) {
  OwnedDocument document;
  const ReadDiagnostics diagnostics = ReadText(document, GetParam().text);
  const std::vector<Expected>& expected = GetParam().expected;
  // Fatal on a mismatch, because the loop below indexes both lists by the same number.
  ASSERT_EQ(diagnostics.size(), expected.size()) << Describe(diagnostics);
  // The cases are far too short to reach the limit on kept diagnostics, so both counts agree.
  EXPECT_EQ(diagnostics.total(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const varez::Diagnostic& found = diagnostics.at(i);
    EXPECT_EQ(found.kind, expected[i].kind) << i << Describe(diagnostics);
    EXPECT_EQ(found.line, expected[i].line) << i << Describe(diagnostics);
    EXPECT_EQ(found.column, expected[i].column) << i << Describe(diagnostics);
    EXPECT_NE(found.message.find(expected[i].says), std::string::npos)
        << "\"" << expected[i].says << "\" not in: " << found.message;
  }
  // A kind that ends the reading can only be the last one reported, so the last expected entry
  // decides the verdict. With an empty list `ends` is false, and back() is not called.
  const bool ends = !expected.empty() && varez::DiagnosticEndsReading(expected.back().kind);
  EXPECT_EQ(diagnostics.result(), ends ? EQV_RM_Failure : EQV_RM_Success);
  EXPECT_EQ(diagnostics.failure() != nullptr, ends);
  // The lenient check forgives every diagnostic but one that ends the reading; the strict check
  // forgives none.
  EXPECT_EQ(diagnostics.Passes(CheckMode::kLenient), !ends);
  EXPECT_EQ(diagnostics.Passes(CheckMode::kStrict), expected.empty());
}

const std::string kHead = "Version: 3\n\n";
const std::string kBlock = "FPT: \"A\" \nFPH: \"p\"\nQVP: \"a\" \"s\" T F F\n\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, TextDiagnostics,
    testing::Values(
        TextCase{"a written text: nothing to tell", kHead + kBlock, {}},
        TextCase{"a byte order mark and blanks around values",
                 "\xEF\xBB\xBFVersion: 3 \n\t\nFPT:\t\"A\"\nQVP: \"a\"\n \n",
                 {}},
        TextCase{
            "a tag typo",
            kHead + "FTP: \"A\"\n" + kBlock,
            {{DiagnosticKind::kUnknownTag, 3, 0, "unknown tag \"FTP:\" (did you mean \"FPT:\"?)"}}},
        TextCase{"a tag in another case, and one without its colon",
                 kHead + kBlock + "qvp: \"b\"\nVND \"x\"\n\n",
                 {{DiagnosticKind::kUnknownTag, 7, 0, "(did you mean \"QVP:\"?)"},
                  {DiagnosticKind::kUnknownTag, 8, 0, "(did you mean \"VND:\"?)"}}},
        TextCase{"a word that is no tag at all",
                 kHead + "{\"factory_parts\": []}\n" + kBlock,
                 {{DiagnosticKind::kUnknownTag, 3, 0,
                   "unknown tag \"{\"factory_parts\":\": the line is skipped"}}},
        TextCase{"a tag joined to its value",
                 kHead + "FPT:\"B\"\n" + kBlock,
                 {{DiagnosticKind::kJoinedTag, 3, 0, "\"FPT:\" is joined to its value"}}},
        TextCase{"version records that are no plain number",
                 "Version:\nVersion: -1\nVersion: x7\nVersion: 7x\nVersion: 99999999999\n"
                 "Version: 0004294967295 \n\n",
                 {{DiagnosticKind::kBadVersion, 1, 0, "has no number: the version stays 0"},
                  {DiagnosticKind::kBadVersion, 2, 0, "has a sign: read as 4294967295"},
                  {DiagnosticKind::kBadVersion, 3, 0, "is not a number: read as 0"},
                  {DiagnosticKind::kBadVersion, 4, 0, "has more than digits: read as 7"},
                  {DiagnosticKind::kBadVersion, 5, 0, "is larger than 4294967295"}}},
        TextCase{
            "control bytes, one per line, the zero byte's line cut",
            kHead + "FPT: \"A\x01\" \nQVP: \"a\"\0 junk\nVND: \"\x1b\x1b\"\n\x7f\n\n"s,
            {{DiagnosticKind::kControlByte, 3, 8, "control byte 0x01"},
             {DiagnosticKind::kControlByte, 4, 9, "a zero byte: the rest of the line is ignored"},
             {DiagnosticKind::kControlByte, 5, 7, "control byte 0x1b"},
             {DiagnosticKind::kControlByte, 6, 1, "control byte 0x7f"},
             {DiagnosticKind::kUnknownTag, 6, 0, "unknown tag"}}},
        TextCase{"a block without library parts, in the middle and at the end",
                 kHead + "FPT: \"E\" \nFPH: \"p\"\n\n" + kBlock + "FPT: \"F\" \n\n",
                 {{DiagnosticKind::kEmptyBlock, 3, 0, "factory part \"E\" has no \"QVP:\" record"},
                  {DiagnosticKind::kEmptyBlock, 10, 0, "factory part \"F\""}}},
        TextCase{"a factory part named twice, and a library part twice in its list",
                 kHead + kBlock + "FPT: \"A\" \nQVP: \"b\" \"s\" F F F\nQVP: \"a\" \"s\" F F F\n\n",
                 {{DiagnosticKind::kRepeatedFactoryPart, 7, 0, "factory part \"A\" is named again"},
                  {DiagnosticKind::kRepeatedLibraryPart, 9, 0,
                   "library part \"a\" is already in the list of factory part \"A\""}}},
        TextCase{"two selected parts, told once; across a repeated block as well",
                 kHead + "FPT: \"A\"\nALT_CELL: \"c\"\nQVP: \"a\" \"s\" T\nQVP: \"b\" \"s\" T\n"
                         "QVP: \"c\" \"s\" T\n\n"
                         "FPT: \"B\"\nQVP: \"a\" \"s\" T\n\nFPT: \"B\"\nQVP: \"b\" \"s\" T\n\n",
                 {{DiagnosticKind::kSeveralSelected, 6, 0,
                   "factory part \"A\" (cell \"c\") has more than one library part selected: \"a\" "
                   "(line 5) and \"b\""},
                  {DiagnosticKind::kRepeatedFactoryPart, 12, 0, "\"B\""},
                  {DiagnosticKind::kSeveralSelected, 13, 0, "selected: \"a\" and \"b\""}}},
        TextCase{"no version record",
                 kBlock,
                 {{DiagnosticKind::kNoVersion, 0, 0, "no \"Version:\" record"}}},
        TextCase{"an empty text", "", {{DiagnosticKind::kNoVersion, 0, 0, "the text is empty"}}},
        TextCase{"cut short at a line end",
                 kHead + "FPT: \"A\" \nQVP: \"a\" \"s\" T F\n",
                 {{DiagnosticKind::kUnfinishedText, 4, 0, "it may have been cut short"}}},
        TextCase{"cut short inside a line",
                 kHead + "FPT: \"A\" \nQVP: \"a\" \"s",
                 {{DiagnosticKind::kUnclosedQuote, 4, 0, "\"QVP:\" has an unclosed quote"}}},
        TextCase{"a malformed record ends the reading; what came before is told",
                 kHead + "REMARK\n" + "FPT: \"A\" \"B\"\nFTP: never looked at\n",
                 {{DiagnosticKind::kUnknownTag, 3, 0, "REMARK"},
                  {DiagnosticKind::kWrongValueCount, 4, 0, "\"FPT:\" needs exactly one value"}}},
        TextCase{"a record with nothing to apply to",
                 kHead + "VND: \"x\"\n\n",
                 {{DiagnosticKind::kNothingToApply, 3, 0, "\"VND:\" before any \"QVP:\" record"}}},
        TextCase{"a value too long for its field",
                 kHead + "FPT: " + std::string(100, 'n') + "\n",
                 {{DiagnosticKind::kValueTooLong, 3, 0, "at most 99"}}}));

TEST(Diagnostics, KindsHaveStableNames) {
  EXPECT_STREQ(varez::DiagnosticKindName(DiagnosticKind::kUnknownTag), "unknown-tag");
  EXPECT_STREQ(varez::DiagnosticKindName(DiagnosticKind::kNothingToApply), "nothing-to-apply");
  // A value outside the enumeration still gets a printable name.
  EXPECT_STREQ(varez::DiagnosticKindName(static_cast<DiagnosticKind>(999)), "unknown");
  // One kind from each side: several selected parts let the reading go on, a value too long for
  // its field stops it.
  EXPECT_FALSE(varez::DiagnosticEndsReading(DiagnosticKind::kSeveralSelected));
  EXPECT_TRUE(varez::DiagnosticEndsReading(DiagnosticKind::kValueTooLong));
}

TEST(Diagnostics, FormattedAsPathLineAndColumn) {
  const varez::Diagnostic line{DiagnosticKind::kUnknownTag, 42, 0, "m"};
  const varez::Diagnostic column{DiagnosticKind::kControlByte, 5, 12, "m"};
  const varez::Diagnostic whole{DiagnosticKind::kNoVersion, 0, 0, "m"};
  EXPECT_EQ(varez::FormatDiagnostic("board.map", line), "board.map:42: m");
  EXPECT_EQ(varez::FormatDiagnostic("board.map", column), "board.map:5:12: m");
  EXPECT_EQ(varez::FormatDiagnostic("board.map", whole), "board.map: m");
  // With a null or an empty path the colon goes as well, so a message never starts with a bare
  // separator.
  EXPECT_EQ(varez::FormatDiagnostic(nullptr, line), "42: m");
  EXPECT_EQ(varez::FormatDiagnostic("", whole), "m");
}

// The account changes nothing of what a read does.
TEST(Diagnostics, TheDocumentIsFilledAsByRead) {
  // Holds a line to skip and a factory part named twice, the places where an account could most
  // easily alter what ends up in the document.
  const std::string text = kHead + "FTP: \"X\"\n" + kBlock + "FPT: \"A\" \nQVP: \"b\"\n\n";
  OwnedDocument told, plain;
  ReadText(told, text);
  // The cast picks the ReadReport overload; the null pointer asks for no report.
  varez::ReadMappingText(*plain, text.data(), text.size(),
                         static_cast<varez::ReadReport*>(nullptr));
  EXPECT_EQ(Snapshot(*told), Snapshot(*plain));
  EXPECT_EQ(told->GetVersion(), 3u);
}

TEST(Diagnostics, AByteOrderMarkIsSkippedAndTheVersionKept) {
  OwnedDocument document;
  // The hex escape ends at the V because that is no hex digit. A literal that went on with "FPT:"
  // would have its F taken into the escape, so such a text must be split into two literals.
  const ReadDiagnostics diagnostics = ReadText(document, "\xEF\xBB\xBFVersion: 4\n\n" + kBlock);
  EXPECT_TRUE(diagnostics.Passes(CheckMode::kStrict)) << Describe(diagnostics);
  EXPECT_EQ(document->GetVersion(), 4u);
  EXPECT_EQ(Snapshot(*document).size(), 1u);
  // Only one mark, and only at the start.
  OwnedDocument other;
  const ReadDiagnostics twice = ReadText(other, "\xEF\xBB\xBF\xEF\xBB\xBFVersion: 4\n\n");
  ASSERT_GE(twice.size(), 1u);
  // The second mark becomes part of the first word, which then is no known tag.
  EXPECT_EQ(twice.at(0).kind, DiagnosticKind::kUnknownTag);
}

TEST(Diagnostics, ABinaryTextKeepsAThousandAndCountsTheRest) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "\x01\n";
  OwnedDocument document;
  const ReadDiagnostics diagnostics = ReadText(document, text);
  // One control byte and one unknown tag per line, then no version and the
  // missing final empty line.
  EXPECT_EQ(diagnostics.total(), 6002u);
  // Of the 6000 diagnostics about lines, kMaxKept are kept; the two about the whole text are kept
  // beyond that limit, so a flood of bad lines can't push them out.
  EXPECT_EQ(diagnostics.size(), ReadDiagnostics::kMaxKept + 2u);
  EXPECT_EQ(diagnostics.at(diagnostics.size() - 1).kind, DiagnosticKind::kNoVersion);
  // The number of diagnostics does not matter to the lenient check: none of these 6002 ends the
  // reading.
  EXPECT_TRUE(diagnostics.Passes(CheckMode::kLenient));
  EXPECT_FALSE(diagnostics.Passes(CheckMode::kStrict));
}

TEST(Diagnostics, CopiesAreIndependent) {
  OwnedDocument document;
  ReadDiagnostics first = ReadText(document, "FTP: x\n");
  ReadDiagnostics second;
  second = first;
  // Overwrites `first` with a text that has nothing to tell; if the two shared their contents,
  // `second` would lose its diagnostics.
  first = ReadText(document, kHead);
  EXPECT_EQ(first.total(), 0u);
  // The three are the unknown tag, the missing version record and the missing final empty line.
  EXPECT_EQ(second.total(), 3u);
  // An account that no read has filled counts as a failure, so forgetting to read can't look like
  // success.
  EXPECT_EQ(ReadDiagnostics().result(), EQV_RM_Failure);
  EXPECT_EQ(ReadDiagnostics().open_result(), EQV_File_NotOpen);
}

// --- Files ---------------------------------------------------------------------

class FileDiagnostics : public testing::Test {
 protected:
  ReadDiagnostics Read(const std::string& path) {
    ReadDiagnostics diagnostics;
    const EQV_RM_RetVal result =
        varez::ReadMappingFile(*document_, path.c_str(), false, diagnostics);
    // The returned value and the one in the account must agree; each test that reads through this
    // helper checks that too.
    EXPECT_EQ(result, diagnostics.result());
    return diagnostics;
  }

  TempDir dir_;
  OwnedDocument document_;
};

TEST_F(FileDiagnostics, WhatDoesNotOpenSaysWhy) {
  ASSERT_TRUE(varez_test::MakeDirectory(dir_.File("sub")));
  // Windows has no FIFOs among its files.
  const bool fifo = varez_test::MakeFifo(dir_.File("pipe"));
  {
    // The key lives for this block alone. enc.map outlasts it and is read below with no key
    // configured, which gives the case of the missing key.
    TestKey key(dir_);
    WriteBytes(dir_.File("plain.map"), kHead);
    std::vector<char> path = Chars(dir_.File("enc.map"));
    OwnedDocument written;
    ASSERT_TRUE(written->Write(path.data(), false, true));
  }
  struct Case {
    std::string path;
    EQV_File_RetVal result;
    std::string says;
  };
  std::vector<Case> cases = {
      {dir_.File("missing.map"), EQV_File_CannotOpen, varez_test::MissingFileReason()},
      {dir_.File("sub"), EQV_File_CannotOpen, "is a directory"},
      {dir_.File("enc.map"), EQV_File_NoKey,
       "not configured (key identifier " + varez::KeyIdHex("mapfile-test") +
           "; no keys are configured)"},
  };
  // Added only when the platform could make the pipe; the other cases run everywhere.
  if (fifo) cases.push_back({dir_.File("pipe"), EQV_File_CannotOpen, "is not a regular file"});
  for (const Case& c : cases) {
    const ReadDiagnostics diagnostics = Read(c.path);
    EXPECT_EQ(diagnostics.result(), EQV_RM_Failure) << c.path;
    EXPECT_EQ(diagnostics.open_result(), c.result) << c.path;
    EXPECT_NE(diagnostics.open_reason().find(c.says), std::string::npos)
        << c.path << ": " << diagnostics.open_reason();
    EXPECT_FALSE(diagnostics.Passes(CheckMode::kLenient));
  }
}

TEST_F(FileDiagnostics, AnOpenedFileTellsItsFormAndKey) {
  // Has to live to the end of the test, as the encrypted file is read back under it.
  TestKey key(dir_);
  std::vector<char> path = Chars(dir_.File("enc.map"));
  OwnedDocument written;
  ASSERT_TRUE(written->Write(path.data(), false, true));
  ReadDiagnostics diagnostics = Read(dir_.File("enc.map"));
  EXPECT_TRUE(diagnostics.Passes(CheckMode::kStrict)) << Describe(diagnostics);
  EXPECT_TRUE(diagnostics.encrypted());
  EXPECT_EQ(diagnostics.key_name(), "mapfile-test");

  WriteBytes(dir_.File("plain.map"), "FTP: x\n");
  // Assigned over the account of the encrypted file, so the two checks that follow also show that
  // neither the form nor the key's name is carried over.
  diagnostics = Read(dir_.File("plain.map"));
  EXPECT_FALSE(diagnostics.encrypted());
  EXPECT_EQ(diagnostics.key_name(), "");
  EXPECT_EQ(diagnostics.total(), 3u);
}

// A file read once, from standard input: its bytes as they lie on disk.
TEST_F(FileDiagnostics, BytesInMemoryReadAsTheFileWould) {
  TestKey key(dir_);
  OwnedDocument written;
  written.Add(Factory("A", {Part("a")}));
  std::vector<char> path = Chars(dir_.File("enc.map"));
  ASSERT_TRUE(written->Write(path.data(), false, true));
  // The container as it lies on disk, still encrypted; the calls below have to recognise and
  // decrypt it themselves.
  const std::string bytes = ReadBytes(dir_.File("enc.map"));

  ReadDiagnostics diagnostics;
  ASSERT_EQ(varez::ReadMappingBytes(*document_, bytes.data(), bytes.size(), diagnostics),
            EQV_RM_Success);
  EXPECT_TRUE(diagnostics.Passes(CheckMode::kStrict)) << Describe(diagnostics);
  EXPECT_TRUE(diagnostics.encrypted());
  ASSERT_EQ(Snapshot(*document_).size(), 1u);
  EXPECT_EQ(Snapshot(*document_)[0].parts[0].name, "a");
  EXPECT_EQ(document_->GetVersion(), 1u);

  // A byte order mark and CRLF line ends together must pass the strict check: neither is reported
  // as a control byte or an unknown tag.
  const std::string crlf = "\xEF\xBB\xBFVersion: 9\r\n\r\nFPT: \"A\" \r\nQVP: \"a\"\r\n\r\n";
  OwnedDocument plain;
  ASSERT_EQ(varez::ReadMappingBytes(*plain, crlf.data(), crlf.size(), diagnostics), EQV_RM_Success);
  EXPECT_TRUE(diagnostics.Passes(CheckMode::kStrict)) << Describe(diagnostics);
  EXPECT_FALSE(diagnostics.encrypted());
  EXPECT_EQ(plain->GetVersion(), 9u);

  std::string damaged = bytes;
  // One byte less leaves the cipher text short of whole 16-byte blocks, which is found before
  // anything is read into a document.
  damaged.pop_back();
  OwnedDocument untouched;
  // Gives the document something to lose, so the count of 1 after the failed read means that this
  // part is still there.
  untouched.Add(Factory("KEEP", {Part("k")}));
  EXPECT_EQ(varez::ReadMappingBytes(*untouched, damaged.data(), damaged.size(), diagnostics),
            EQV_RM_Failure);
  EXPECT_EQ(diagnostics.open_result(), EQV_File_Damaged);
  EXPECT_EQ(Snapshot(*untouched).size(), 1u) << "a failed open leaves the document as it was";

  std::string text, reason;
  EXPECT_EQ(varez::DecodeMappingBytes(bytes.data(), bytes.size(), &text, &reason),
            EQV_File_Success);
  // Decoding gives exactly the text Write produced, down to the blank after the name and the
  // closing empty line.
  EXPECT_EQ(text, "Version: 1\n\n" + WrittenBlock("A", "a"));
  EXPECT_EQ(varez::DecodeMappingBytes(damaged.data(), damaged.size(), &text, &reason),
            EQV_File_Damaged);
  // `text` still held the result of the successful call, so the empty string shows that a failure
  // clears it.
  EXPECT_EQ(text, "");
  EXPECT_NE(reason.find("not whole 16-byte blocks"), std::string::npos) << reason;
}

// The first report stays as it was for the hosts built with it.
TEST_F(FileDiagnostics, TheFirstReportStillTellsTheFirstMalformedRecord) {
  WriteBytes(dir_.File("f.map"), kHead + "FPT: \"A\" \"B\"\n");
  varez::ReadReport report{};
  const std::string name = dir_.File("f.map");
  std::vector<char> writable = Chars(name);
  // Passes a writable char*, and the second call a const char*; both forms must give the same
  // account.
  EXPECT_EQ(varez::ReadMappingFile(*document_, writable.data(), false, &report), EQV_RM_Failure);
  EXPECT_EQ(report.line, 3u);
  EXPECT_EQ(report.reason, "\"FPT:\" needs exactly one value");
  // Reset so that the values checked next can't be left over from the first call.
  report = varez::ReadReport{};
  EXPECT_EQ(varez::ReadMappingFile(*document_, name.c_str(), false, &report), EQV_RM_Failure);
  EXPECT_EQ(report.line, 3u);
  // The file itself opened well; the failure comes from the malformed record, and the two results
  // are kept apart.
  EXPECT_EQ(report.open_result, EQV_File_Success);
}

}  // namespace
}  // namespace mapfile_test
