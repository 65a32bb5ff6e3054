// What the benchmark does with the documents that readers fill: compare two
// of them record by record, and free one completely (VAREZ::Clear leaves the
// library parts, which belong to whoever filled the lists).
#ifndef VAREZ_BENCH_REFERENCES_DOCUMENT_RECORDS_H
#define VAREZ_BENCH_REFERENCES_DOCUMENT_RECORDS_H

#include <string>

#include "varez/document.h"

namespace varez_bench {

// A record's name and a factory part's cell name as strings.
std::string NameOf(const QV_MapPart& part);
std::string CellOf(const QV_MapFPart& part);

// The library list the document files under `part`'s name and cell name.
QV_MapLibList* ListOf(VAREZ& document, const QV_MapFPart& part);

// True when both documents hold the same version, mapping-exists flag and
// factory parts in the same order, each with the same fields and the same
// library parts (every field but the series pointer). Otherwise false, with
// the first difference in `difference`.
bool SameMapping(VAREZ& a, VAREZ& b, std::string* difference);

// Destroys every library part, library list and factory part in the
// document's dictionary and empties it.
void DestroyRecords(VAREZ& document);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_REFERENCES_DOCUMENT_RECORDS_H
