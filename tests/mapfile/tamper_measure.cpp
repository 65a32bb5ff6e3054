// The measuring program behind the figures of docs/encrypted-container.md:
// of many wrong keys under the right name, and of many one-byte changes of an
// encrypted file, how many read as success. Not part of the test run (it
// takes a while); run it by hand:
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
    const mapfile_test::TamperFigures f =
        mapfile_test::MeasureTampering(text, trials, trials, 20261223);
    std::printf("%u factory parts, %zu bytes of text, %zu of container\n", factory_parts,
                text.size(), 56 + 16 * (text.size() / 16 + 1));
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
  }
  return 0;
}
