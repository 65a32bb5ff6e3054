// The check that runs before anything is timed: every reader the benchmark
// compares must fill the same records from the same content, and the
// generated text must be what the library's writer gives for the document
// read from it. Otherwise the ratios would compare different work.
#ifndef VAREZ_BENCH_MAPFILE_VERIFY_H
#define VAREZ_BENCH_MAPFILE_VERIFY_H

#include <cstddef>

namespace varez_bench {

// Aborts the run, naming the first difference, unless VAREZ::Read of the
// plain and the encrypted file, the literal reader and the RapidJSON reader
// (when built) all give the same document for `factory_parts` factory parts,
// and VAREZ::Write of it gives the generated text again, with the version
// counted up and the library parts' paths as QV_FixPathDelimiters left them.
void VerifyReadersAgree(std::size_t factory_parts);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_VERIFY_H
