// What the mapping-file benchmarks work on, prepared once per size and kept
// out of the timed loops: the generated text, the files on disk (plain,
// encrypted through the library, and the equivalent JSON), a document read
// from them, and the key configuration.
//
// The workspace is a new directory with its own key file; it and everything
// in it are removed by FinishWorkspace. One size is held at a time: asking
// for another size drops the previous one's text, files and document, so
// that a run over 1M factory parts does not also hold the smaller ones.
#ifndef VAREZ_BENCH_MAPFILE_FIXTURE_H
#define VAREZ_BENCH_MAPFILE_FIXTURE_H

#include <cstddef>
#include <map>
#include <string>

#include "varez/document.h"

namespace varez_bench {

struct Corpus {
  std::size_t factory_parts = 0;
  std::size_t library_parts = 0;
  std::string text;                // the plain mapping text
  std::string plain_path;          // the text as a plain file
  std::string encrypted_path;      // the text as an encrypted file
  std::size_t encrypted_size = 0;  // bytes of the encrypted file
};

// Creates the workspace under `parent` (e.g. /var/tmp) with a key file.
// False, with the reason in *error, when that is not possible.
bool StartWorkspace(const std::string& parent, std::string* error);
// Removes the workspace; what a benchmark left there included.
void FinishWorkspace();

// A path inside the workspace.
std::string WorkspacePath(const std::string& name);
// The workspace itself.
std::string WorkspaceDirectory();

// The file system that holds `directory`: its type's name ("ext4", "tmpfs")
// and whether it keeps its files in memory, where a sync costs nothing.
struct FileSystem {
  std::string type;
  bool in_memory = false;
};
FileSystem FileSystemOf(const std::string& directory);

// Configures the workspace's key (true) or no key at all (false). A plain
// write without a key also makes its backup plain, as a user without keys
// gets; every encrypted benchmark needs the key. Aborts the run when the
// key file cannot be used.
void UseKey(bool on);

// The corpus of `factory_parts` factory parts, generated and written to disk
// on first use.
const Corpus& CorpusFor(std::size_t factory_parts);
// The JSON file with the same content, written on first use.
const std::string& JsonPathFor(std::size_t factory_parts);
// A plain file of `factory_parts` factory parts that stays while other sizes
// come and go (for comparing a large size with a small one in one run).
const std::string& KeptPlainPathFor(std::size_t factory_parts);
// The text size of every corpus made so far, by factory parts.
const std::map<std::size_t, std::size_t>& TextSizes();
// A document read (plain, with VAREZ::Read) from the corpus's file; owned by
// the fixture.
VAREZ& DocumentFor(std::size_t factory_parts);

// Stops the run with a message: the figures would not mean anything.
[[noreturn]] void Abort(const std::string& message);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_FIXTURE_H
