// The measuring program behind the figures of docs/encrypted-container.md:
// of many wrong keys under the right name, of many one-byte changes of an
// encrypted file and of its cuts at every block boundary, how many read as
// success, and of every change of the bytes where the record lies how many
// open, for files with their integrity record and for files an older
// writer made without. Not part of the test run (it takes a while); run it by
// hand:
//   build/ci/tests/mapfile/varez_tamper_measure [TRIALS] [FACTORY_PARTS...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tamper.h"

int main(int argc, char** argv) {
  const unsigned trials = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 2000;
  std::vector<unsigned> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(static_cast<unsigned>(std::atoi(argv[i])));
  if (sizes.empty()) sizes = {2, 100};
  for (const unsigned factory_parts : sizes) {
    const std::string text = mapfile_test::SampleMappingText(factory_parts);
    for (const mapfile_test::Record record :
         {mapfile_test::Record::kWith, mapfile_test::Record::kWithout}) {
      const bool with = record == mapfile_test::Record::kWith;
      const mapfile_test::TamperFigures f =
          mapfile_test::MeasureTampering(text, record, trials, trials, true, 20261223);
      const std::size_t size = text.size() + (with ? 70 : 0);
      std::printf(
          "%u factory parts, %s the integrity record: %zu bytes of text, %zu of container\n",
          factory_parts, with ? "with" : "without", size, 56 + 16 * (size / 16 + 1));
      std::printf(
          "  wrong keys under the right name: %u tried, %u read as success "
          "(%u with the padding checked alone)\n",
          f.wrong_keys, f.wrong_keys_read, f.wrong_keys_padding_only);
      std::printf(
          "  one-byte changes: %u tried, %u read as success, %u of them with text other than "
          "written, %u of those passing the strict verdict "
          "(%u read as success with the padding checked alone)\n",
          f.changes, f.changes_read, f.changes_read_other_text, f.changes_passing_strict,
          f.changes_padding_only);
      std::printf(
          "  by place: header %u/%u, last block %u/%u, other cipher text %u/%u "
          "(read as success / tried)\n",
          f.in_header_read, f.in_header, f.in_last_block_read, f.in_last_block, f.in_cipher_read,
          f.in_cipher);
      std::printf("  cuts at a block boundary: %u tried, %u read as success\n", f.cuts,
                  f.cuts_read);
      const mapfile_test::TailChanges tail =
          mapfile_test::ChangeEveryByteOfTheTail(text, record, 8, 20261223);
      std::printf("  every change of every byte of the last 8 blocks: %u tried, %u opened\n",
                  tail.tried, tail.opened);
    }
  }
  return 0;
}
