// Writing a document: the exact text, its order, the version, and documents
// the text cannot carry.
#include "mapfile/writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "mapfile/format.h"
#include "mapfile/messages.h"
#include "mapfile_support.h"
#include "varez/keys.h"
#include "varez/map_fpart.h"

namespace mapfile_test {
namespace {

FactoryValues Factory(const std::string& name, std::vector<LibPartValues> parts = {},
                      const std::string& cell = "", const std::string& path = "") {
  FactoryValues factory;
  factory.name = name;
  factory.cell_name = cell;
  factory.path = path;
  factory.parts = std::move(parts);
  return factory;
}

LibPartValues Part(const std::string& name) {
  LibPartValues part;
  part.name = name;
  return part;
}

class Writer : public testing::Test {
 protected:
  // Writes the document to a file of its own and gives back the file's text.
  std::string WriteText() {
    std::vector<char> path = Chars(file_);
    EXPECT_TRUE(document_->Write(path.data(), false, false));
    return ReadBytes(file_);
  }
  std::string Block(const std::string& name) {
    return "FPT: \"" + name + "\" \nFPH: \"\"\nQVP: \"" + name + "p\" \"NoSeries\" F F F\n\n";
  }

  TempDir dir_;
  std::string file_ = dir_.File("out.map");
  OwnedDocument document_;
};

TEST_F(Writer, EmptyDocumentGivesTheVersionRecordOnly) {
  EXPECT_EQ(WriteText(), "Version: 1\n\n");
  EXPECT_EQ(document_->GetVersion(), 1u);
}

TEST_F(Writer, VersionWrapsToZero) {
  document_->SetVersion(std::numeric_limits<unsigned>::max());
  EXPECT_EQ(WriteText(), "Version: 0\n\n");
  EXPECT_EQ(document_->GetVersion(), 0u);
}

TEST_F(Writer, TwoWritesDifferOnlyInTheVersion) {
  document_.Add(Factory("A", {Part("a")}, "c", "p"));
  std::string first = WriteText();
  const std::string second = WriteText();
  ASSERT_EQ(first.substr(0, 10), "Version: 1");
  first[9] = '2';
  EXPECT_EQ(first, second);
}

TEST_F(Writer, RecordsOfEveryField) {
  FactoryValues factory = Factory("F \"1\"", {}, "cell", "C:\\fp");
  LibPartValues full{"L", "sub", true, false, true, "C:\\gen", "C:\\lib", "V9"};
  LibPartValues bare = Part("M");
  factory.parts = {full, bare};
  document_.Add(factory);
  FactoryValues hinted = Factory("H", {Part("h")});
  hinted.hint = "a hint";
  document_.Add(hinted);
  EXPECT_EQ(WriteText(),
            "Version: 1\n\n"
            "FPT: \"F \"\"1\"\"\" \nFPH: \"C:\\fp\"\nALT_CELL: \"cell\"\n"
            "QVP: \"L\" \"sub\" T F T\nQVP1: \"C:\\gen\"\nQVP2: \"C:\\lib\"\nVND: \"V9\"\n"
            "QVP: \"M\" \"NoSeries\" F F F\n\n"
            // A hint is never written: the record then ends at its quote.
            "FPT: \"H\"\nFPH: \"\"\nQVP: \"h\" \"NoSeries\" F F F\n\n");
}

TEST_F(Writer, FactoryPartWithoutLibraryPartsGivesABlockWithoutGroups) {
  document_.Add(Factory("E", {}, "c"));
  EXPECT_EQ(WriteText(), "Version: 1\n\nFPT: \"E\" \nFPH: \"\"\nALT_CELL: \"c\"\n\n");
}

TEST_F(Writer, FollowsTheFactoryPartListAndNeedsTheDictionary) {
  QV_MapFPart* a = document_.Add(Factory("A", {Part("Ap")}));
  QV_MapFPart* b = document_.Add(Factory("B", {Part("Bp")}));
  document_.Add(Factory("C", {Part("Cp")}));
  QV_MapFPart ghost(Chars("G").data(), Chars("").data(), Chars("").data(), false);

  // Reversed, B twice, C left out, and a record the dictionary does not map.
  QVS_List order;
  order.insert(b);
  order.insert(&ghost);
  order.insert(a);
  order.insert(b);
  document_->Set_List(order);
  EXPECT_EQ(WriteText(), "Version: 1\n\n" + Block("B") + Block("A") + Block("B"));

  order.clear();
  order.insert(a);
  order.insert(b);
  document_->Set_List(order);  // C is freed by the dictionary's Clear
}

// --- Values the text cannot carry ---------------------------------------------

// A line break in a value would split its record: every write refuses it
// before any file is touched. Every other control byte goes in as it is, in
// plain and encrypted text alike (an encrypted text with a value carries its
// integrity record, so it is not judged by how it looks), and reads back.
TEST(WriterRefusal, LineBreaksAreRefusedBeforeAnyFileIsTouchedAndOtherControlBytesRoundTrip) {
  TempDir key_dir;
  TestKey key(key_dir);
  struct Case {
    const char* field;
    void (*spoil)(FactoryValues&);
    bool refused = true;
  };
  const Case cases[] = {
      {"factory name", [](FactoryValues& f) { f.name = "a\nb"; }},
      {"factory path", [](FactoryValues& f) { f.path = "p\r"; }},
      {"cell name", [](FactoryValues& f) { f.cell_name = "\nc"; }},
      {"library part name", [](FactoryValues& f) { f.parts[0].name = "x\r\ny"; }},
      {"subseries name", [](FactoryValues& f) { f.parts[0].subseries = "s\n"; }},
      {"generic path", [](FactoryValues& f) { f.parts[0].generic_path = "g\rh"; }},
      {"library part path", [](FactoryValues& f) { f.parts[0].path = "\n"; }},
      {"vendor code", [](FactoryValues& f) { f.parts[0].vendor_code = "v\n"; }},
      {"escape in a vendor code", [](FactoryValues& f) { f.parts[0].vendor_code = "\x1b[0m"; },
       false},
      {"delete in a name", [](FactoryValues& f) { f.name = "a\x7f"; }, false},
      {"0x01 in a subseries name", [](FactoryValues& f) { f.parts[0].subseries = "\x01"; }, false},
      {"form feed in a path", [](FactoryValues& f) { f.path = "p\fq"; }, false},
      {"tab and 0x1f in a library part path", [](FactoryValues& f) { f.parts[0].path = "\tp\x1f"; },
       false},
  };
  for (const Case& c : cases) {
    FactoryValues spoiled = Factory("S", {Part("sp")}, "c", "p");
    c.spoil(spoiled);
    for (const bool encrypted : {false, true}) {
      SCOPED_TRACE(std::string(c.field) + (encrypted ? ", encrypted" : ", plain"));
      TempDir dir;
      const std::string file = dir.File("board.map");
      WriteBytes(file, "previous text\n");
      OwnedDocument document;
      document->SetVersion(3);
      document.Add(Factory("OK", {Part("ok")}));
      document.Add(spoiled);
      std::vector<char> path = Chars(file);
      if (c.refused) {
        EXPECT_FALSE(document->Write(path.data(), true, encrypted));
        EXPECT_EQ(document->GetVersion(), 3u);
        EXPECT_EQ(ReadBytes(file), "previous text\n");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"board.map"})
            << "no backup, no temporary file";
        continue;
      }
      ASSERT_TRUE(document->Write(path.data(), false, encrypted));
      OwnedDocument read;
      ASSERT_EQ(read->Read(path.data(), encrypted), EQV_RM_Success);
      FactoryValues expected = spoiled;
      for (LibPartValues& part : expected.parts) {
        if (part.subseries.empty()) part.subseries = "NoSeries";
      }
      const std::vector<FactoryValues> back = Snapshot(*read);
      ASSERT_EQ(back.size(), 2u);
      EXPECT_EQ(back[1], expected);
    }
  }
}

// One scan of a value tells what reading it a byte at a time tells: its
// length, whether it holds a double quote or a line break, and where its
// first control byte but tab stands, for every byte value in every position;
// and it reads no byte at or beyond its limit.
TEST(WriterScan, OneScanOfAValueTellsWhatItHolds) {
  using varez::mapfile::format::ValueBytes;
  std::string controls;
  for (int byte = 1; byte < 0x20; ++byte) {
    if (byte != '\t') controls.push_back(static_cast<char>(byte));
  }
  controls.push_back('\x7f');
  for (int byte = 1; byte < 256; ++byte) {
    for (const std::string& around :
         {std::string(), std::string("C:\\lib\\"), std::string(37, 'x'), std::string("\t\"")}) {
      const std::string value = around + static_cast<char>(byte) + around;
      const ValueBytes got = varez::mapfile::format::ScanValue(value.c_str(), value.size() + 1);
      const std::string where = "byte " + std::to_string(byte) + " after " + around;
      EXPECT_EQ(got.size, value.size()) << where;
      EXPECT_TRUE(got.terminated) << where;
      EXPECT_EQ(got.quote, value.find('"') != std::string::npos) << where;
      EXPECT_EQ(got.line_break, value.find_first_of("\r\n") != std::string::npos) << where;
      const std::size_t first = std::strcspn(value.c_str(), controls.c_str());
      EXPECT_EQ(got.first_control, first == value.size() ? ValueBytes::kNone : first) << where;
    }
  }
  const char cut[] = {'a', 'b', '\n', '"'};
  const ValueBytes within = varez::mapfile::format::ScanValue(cut, 2);
  EXPECT_EQ(within.size, 2u);
  EXPECT_FALSE(within.terminated);
  EXPECT_TRUE(within.plain());
  const ValueBytes empty = varez::mapfile::format::ScanValue("", 1);
  EXPECT_EQ(empty.size, 0u);
  EXPECT_TRUE(empty.terminated);
  EXPECT_TRUE(empty.plain());
}

// The word-at-a-time scan of the direct path stops where a byte-at-a-time one
// does, for every byte value at every position of two words and a tail, and
// never at or beyond its limit, whatever lies there.
TEST(WriterScan, TheWordScanStopsAtTheFirstControlByteQuoteOrDelete) {
  const auto stops = [](unsigned char byte) { return byte < 0x20 || byte == 0x22 || byte == 0x7f; };
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t at = 0; at < 19; ++at) {
      for (const char filler : {'a', '\xa0', '\x9f'}) {
        char text[24];
        std::memset(text, filler, sizeof text);
        text[at] = static_cast<char>(byte);
        text[20] = '"';  // beyond every limit below
        for (std::size_t limit : {std::size_t{0}, at, at + 1, std::size_t{19}}) {
          std::size_t expected = 0;
          while (expected < limit && !stops(static_cast<unsigned char>(text[expected]))) ++expected;
          EXPECT_EQ(varez::mapfile::format::FirstStop(text, limit), expected)
              << "byte " << byte << " at " << at << " limit " << limit;
        }
      }
    }
  }
}

TEST(WriterRefusal, ValuesThatAreNotWrittenDoNotCount) {
  TempDir dir;
  OwnedDocument document;
  FactoryValues hinted = Factory("A", {Part("a")});
  hinted.hint = "line\nbreak";
  document.Add(hinted);
  QV_MapFPart* unlisted = document.Add(Factory("B\nC", {Part("b")}));
  QVS_List order = document->Get_List();
  order.remove(unlisted);
  document->Set_List(order);

  std::vector<char> path = Chars(dir.File("x.map"));
  EXPECT_TRUE(document->Write(path.data(), false, false));
  order.insert(unlisted);
  document->Set_List(order);  // back in the list, so it is freed
}

// --- Records read in place -----------------------------------------------------

// Write reads records of the library's own classes in place; the text must be
// the one their getters give, byte for byte, whatever a value holds: every
// field at and beyond its limit, double quotes, tabs, control bytes and
// bytes above 0x7f at every position of a machine word, and line breaks,
// which both refuse with the same reason. A record of a derived class in the
// same document takes the getters' path.
TEST(WriterDirectPath, GivesTheTextOfTheGettersForEveryKindOfValue) {
  struct DerivedPart : QV_MapLibPart {
    using QV_MapLibPart::QV_MapLibPart;
  };
  std::vector<std::string> values = {"",
                                     "x",
                                     std::string(98, 'n'),
                                     std::string(99, 'n'),
                                     std::string(100, 'n'),
                                     std::string(150, 'n'),
                                     std::string(510, 'p'),
                                     std::string(511, 'p'),
                                     std::string(512, 'p'),
                                     std::string(600, 'p'),
                                     std::string(99, '"'),
                                     "C:\\lib\\parts\\R0603_10K_1%.lib",
                                     "a b",
                                     "\xc3\xa9t\xc3\xa9",
                                     "\x80\xff\xfe",
                                     "two\r\nlines"};
  // One byte of each kind at every position of the first two words and at
  // the name's and the path's last kept positions.
  for (const char byte : {'"', '\t', '\x01', '\x1f', '\x7f', '\x80', '\n', ' ', '!', '#', '~'}) {
    for (std::size_t at : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 97, 98, 99, 510, 511}) {
      std::string value(at < 100 ? 99 : 511, 'v');
      value[at] = byte;
      values.push_back(value);
      values.push_back(value.substr(0, at + 1));
    }
  }
  enum Field { kName, kPath, kCell, kPartName, kSubseries, kGeneric, kPartPath, kVendor, kFields };
  for (int field = 0; field < kFields; ++field) {
    for (const std::string& value : values) {
      OwnedDocument document;
      FactoryValues factory = Factory("F", {Part("a"), Part("b")}, "cell", "C:\\fp");
      factory.parts[1] = LibPartValues{"b", "sub", true, false, true, "C:\\gen", "C:\\lib", "V"};
      LibPartValues& part = factory.parts[field % 2];
      switch (field) {
        case kName:
          factory.name = value;
          break;
        case kPath:
          factory.path = value;
          break;
        case kCell:
          factory.cell_name = value;
          break;
        case kPartName:
          part.name = value;
          break;
        case kSubseries:
          part.subseries = value;
          break;
        case kGeneric:
          part.generic_path = value;
          break;
        case kPartPath:
          part.path = value;
          break;
        case kVendor:
          part.vendor_code = value;
          break;
      }
      document.Add(factory);
      FactoryValues hinted = Factory("H", {Part("h")});
      hinted.hint = "hint";
      document.Add(hinted);
      // The same values in a record of a derived class, in a block of its own.
      FactoryValues other = Factory("D", {}, "c");
      QV_MapFPart* derived_block = document.Add(other);
      QV_MapLibList* list = document->GetPartLibList(Chars("D").data(), Chars("c").data());
      ASSERT_NE(list, nullptr);
      std::vector<char> name = Chars(part.name), path = Chars(part.path),
                        sub = Chars(part.subseries);
      auto* derived = new DerivedPart(name.data(), path.data(), part.select, sub.data(), part.user,
                                      part.obsolete);
      derived->SetGenericPath(Chars(part.generic_path).data());
      derived->SetVendorCode(Chars(part.vendor_code).data());
      list->Insert(derived);
      ASSERT_NE(derived_block, nullptr);

      std::string direct = "kept ", through = "kept ";
      std::string direct_reason, through_reason;
      const bool direct_made = varez::mapfile::FormatMappingText(
          *document, 7, direct, &direct_reason, varez::mapfile::RecordReading::kDirect);
      const bool through_made = varez::mapfile::FormatMappingText(
          *document, 7, through, &through_reason, varez::mapfile::RecordReading::kThroughGetters);
      const std::string where =
          "field " + std::to_string(field) + ", value " + varez::mapfile::Shown(value, 700);
      EXPECT_EQ(direct_made, through_made) << where;
      EXPECT_EQ(direct, through) << where;
      EXPECT_EQ(direct_reason, through_reason) << where;
      // A line break that the record keeps is refused; one past the field's
      // limit was cut off with the rest.
      const bool path_field = field == kPath || field == kGeneric || field == kPartPath;
      const std::string kept =
          value.substr(0, path_field ? QV_MAP_PATH_SIZE - 1 : QV_MAP_NAME_SIZE - 1);
      EXPECT_EQ(direct_made, kept.find_first_of("\r\n") == std::string::npos) << where;
    }
  }
}

// --- Where the file goes ----------------------------------------------------------

TEST(WriterFiles, ADirectoryThatDoesNotExistFailsAndKeepsTheVersion) {
  TempDir dir;
  OwnedDocument document;
  document->SetVersion(41);
  std::vector<char> path = Chars(dir.File("missing/board.map"));
  EXPECT_FALSE(document->Write(path.data(), false, false));
  EXPECT_EQ(document->GetVersion(), 41u);
}

TEST(WriterFiles, ANewFileGetsNoBackup) {
  TempDir dir;
  OwnedDocument document;
  std::vector<char> path = Chars(dir.File("new.map"));
  EXPECT_TRUE(document->Write(path.data(), true, false));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"new.map"});
}

}  // namespace
}  // namespace mapfile_test
