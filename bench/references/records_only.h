// The records that every reader of a mapping ends up making, made straight
// from values already in memory: no text, no tokens. What this costs (heap
// allocation, zero-filled fixed-size fields, the dictionary) is the part of
// a read that no parser can save.
#ifndef VAREZ_BENCH_REFERENCES_RECORDS_ONLY_H
#define VAREZ_BENCH_REFERENCES_RECORDS_ONLY_H

#include <vector>

#include "bench/mapfile_gen.h"
#include "varez/document.h"

namespace varez_bench {

// Fills `document` (empty) with the factory parts and library parts, in
// order, as a reader of their text would, through Insert and the document's
// dictionary.
void BuildRecords(VAREZ& document, unsigned version,
                  const std::vector<GeneratedFactoryPart>& factory_parts);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_REFERENCES_RECORDS_ONLY_H
