// The straightforward mapping-file reader, kept as a yardstick for the
// library's own: it takes the stream's lines with getline into fixed 512-byte
// buffers, makes one std::istringstream per line for the tag and the value,
// splits every value with QV_getTokensUnderQuotes and fills the same records
// as VAREZ::Read, handing them to the document with Insert.
//
// It follows the record rules of the reader exactly (pending name, path and
// cell name, the factory part created at its block's first "QVP:" record,
// library parts kept by name, "NoSeries" and the flag tokens, fixed path
// delimiters), with two exceptions that only matter for texts a benchmark
// never gives it: it stops at a line of 512 characters or more, and it finds
// a factory part that is already present through the document's dictionary
// (GetPartLibList), since a walk of the factory-part list would make it
// quadratic and the comparison would then measure nothing but that walk.
#ifndef VAREZ_BENCH_REFERENCES_LITERAL_READER_H
#define VAREZ_BENCH_REFERENCES_LITERAL_READER_H

#include "varez/document.h"

namespace varez_bench {

// Reads the mapping file at `path` (plain, or encrypted when a key for it is
// configured) into `document`, which should be empty. EQV_RM_Failure when the
// file does not open or at the first malformed record.
EQV_RM_RetVal ReadMappingLiterally(VAREZ& document, char* path, bool encrypted);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_REFERENCES_LITERAL_READER_H
