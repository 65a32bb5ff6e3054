// Asking for the records that a pass over a document will read, ahead of
// it. Walking the records is what making the text waits for: a document
// holds hundreds of bytes of fixed arrays for every few bytes of text, so
// every field read is a cache miss unless it was asked for ahead. Asking
// changes nothing: these calls read no record and may be left out.
#ifndef VAREZ_MAPFILE_RECORD_PREFETCH_H
#define VAREZ_MAPFILE_RECORD_PREFETCH_H

#include <cstddef>
#include <vector>

#include "mapfile/mapping_text.h"
#include "varez/outside/vorridezo.h"

namespace varez::mapfile {

// While the key at `at` of the factory-part list is looked up: the fields
// that the lookups of the keys after it hash.
void AskAheadOfLookup(const QVS_List& factory_list, unsigned at);

// While the block at `at` is made: the records, lists and parts of the
// blocks after it, each as far ahead as it takes to arrive.
void AskAheadOfBlock(const std::vector<Block>& blocks, std::size_t at);

// While the library list of the block at `at` is walked: the lists after it.
void AskAheadOfWalk(const std::vector<Block>& blocks, std::size_t at);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_RECORD_PREFETCH_H
