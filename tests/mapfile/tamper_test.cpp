// A wrong key or a damaged container does not read as success: a small
// sample of what the measuring program (tamper_measure.cpp) counts in full.
#include "tamper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapfile_support.h"
#include "varez/write_report.h"

namespace mapfile_test {
namespace {

TEST(Tampering, NoWrongKeyUnderTheRightNameReadsAsSuccess) {
  // About one wrong key in 256 leaves a valid padding: the sample of the
  // empty document (which takes no integrity record) is large enough to hold
  // such keys, so the check that stops them is what is tested.
  const TamperFigures empty =
      MeasureTampering(SampleMappingText(0), Record::kWith, 2000, 0, false, 7);
  EXPECT_EQ(empty.wrong_keys_read, 0u);
  EXPECT_GT(empty.wrong_keys_padding_only, 0u);
  for (const Record record : {Record::kWith, Record::kWithout}) {
    for (const unsigned factory_parts : {2u, 40u}) {
      const TamperFigures figures = MeasureTampering(SampleMappingText(factory_parts), record, 300,
                                                     0, false, 7 + factory_parts);
      EXPECT_EQ(figures.wrong_keys_read, 0u) << factory_parts;
    }
  }
}

// With its integrity record, no change of any byte and no cut at a block
// boundary reads as success.
TEST(Tampering, WithItsRecordNoChangedByteAndNoCutReadsAsSuccess) {
  const TamperFigures figures =
      MeasureTampering(SampleMappingText(40), Record::kWith, 0, 400, true, 11);
  EXPECT_EQ(figures.changes_read, 0u) << "of " << figures.changes;
  EXPECT_GT(figures.cuts, 700u);
  EXPECT_EQ(figures.cuts_read, 0u);
}

// The record lies in the last five blocks; a change there that spoils its
// tag, or the line feed before it, leaves no record to verify: what is left
// of it must not let the file pass as one an older writer made.
TEST(Tampering, WithItsRecordNoChangeOfAnyByteOfTheLastBlocksOpens) {
  const TailChanges changes = ChangeEveryByteOfTheTail(SampleMappingText(2), Record::kWith, 8, 5);
  EXPECT_EQ(changes.tried, 8u * 16 * 255);
  EXPECT_EQ(changes.opened, 0u);
}

// Without the record (an older writer's file), a change inside the cipher
// text can leave text that reads: far fewer do than when only the padding was
// checked.
TEST(Tampering, WithoutTheRecordOneChangedByteReadsAsSuccessFarLessOftenThanWithThePaddingAlone) {
  const TamperFigures figures =
      MeasureTampering(SampleMappingText(40), Record::kWithout, 0, 400, false, 11);
  EXPECT_LT(figures.changes_read * 3, figures.changes_padding_only)
      << figures.changes_read << " of " << figures.changes;
  EXPECT_LE(figures.changes_passing_strict, figures.changes_read_other_text);
}

// A change of the header words or of the key identifier never reads.
TEST(Tampering, AChangedHeaderWordOrIdentifierNeverReads) {
  TempDir dir;
  TestKey key(dir);
  const std::string text = SampleMappingText(2);
  std::string written, reason;
  ASSERT_TRUE(varez::EncodeMappingText(text.data(), text.size(), true, &written, &reason));
  const std::string path = dir.File("board.map");
  std::vector<char> chars = Chars(path);
  for (std::size_t at = 0; at < 40; ++at) {
    for (const unsigned char change : {0x01, 0x20, 0x80, 0xff}) {
      std::string bytes = written;
      bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ change);
      WriteBytes(path, bytes);
      OwnedDocument document;
      EXPECT_EQ(document->Read(chars.data(), true), EQV_RM_Failure) << at << " " << int{change};
    }
  }
}

}  // namespace
}  // namespace mapfile_test
