/*
 * Builds benchmark inputs on demand and caches them in one static workspace shared by every
 * function here. StartWorkspace has to run first, because later paths are formed from its
 * directory and encryption needs its key file. From then on, CorpusFor is the gate: JsonPathFor
 * and DocumentFor both go through it, so a change of size discards the old data before anything
 * new is built. Errors while building inputs end in Abort, which cleans up through FinishWorkspace
 * before exiting.
 */
#include "bench/mapfile_fixture.h"

#include <stdlib.h>
#include <sys/vfs.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "bench/mapfile_gen.h"
#include "bench/references/document_records.h"
#include "varez/keys.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace varez_bench {
namespace {

// A key made up for the benchmark's own files; it protects nothing.
constexpr const char* kKeyFileText =
    "# benchmark key, made up for the run\n"
    "bench 000102030405060708090a0b0c0d0e0f\n";

// A count of 0 in `corpus.factory_parts`, `json_for` or `document_for` means that item is not
// held. `text_sizes` is left alone when a size is dropped, so it still covers earlier sizes at the
// end of the run.
struct Workspace {
  std::filesystem::path directory;
  std::string key_file;
  Corpus corpus;
  std::size_t json_for = 0;
  std::string json_path;
  std::unique_ptr<VAREZ> document;
  std::size_t document_for = 0;
  std::map<std::size_t, std::size_t> text_sizes;
};

Workspace& TheWorkspace() {
  static Workspace workspace;
  return workspace;
}

void WriteFileOrAbort(const std::string& path, const std::string& contents) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Abort("cannot create " + path);
  // fclose flushes what fwrite buffered, so a full disk may show up only there; both results
  // count.
  const bool whole = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  if (std::fclose(file) != 0 || !whole) Abort("cannot write " + path);
}

// Leaves the key configured on return, so a caller that wants plain behaviour afterwards has to
// call UseKey(false).
void WriteEncryptedOrAbort(std::string path, const std::string& text) {
  UseKey(true);
  roz_oefstream stream;
  const EQV_File_RetVal opened = QV_OpenFile(path.data(), EQV_OpenFile_Write, stream, true);
  if (opened != EQV_File_Success) {
    Abort("cannot open " + path + " for an encrypted write (" + std::to_string(opened) + ")");
  }
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!stream || QV_CloseFile(stream) != EQV_File_Success) {
    Abort("the encrypted write of " + path + " failed");
  }
}

void DropDocument(Workspace& w) {
  if (w.document) DestroyRecords(*w.document);
  w.document.reset();
  w.document_for = 0;
}

void DropSize(Workspace& w) {
  DropDocument(w);
  std::error_code ignored;
  // Paths are empty before the first corpus, and the JSON path also when no JSON was asked for.
  for (const std::string* path : {&w.corpus.plain_path, &w.corpus.encrypted_path, &w.json_path}) {
    if (!path->empty()) std::filesystem::remove(*path, ignored);
  }
  w.corpus = Corpus();
  w.json_path.clear();
  w.json_for = 0;
}

}  // namespace

void Abort(const std::string& message) {
  std::fprintf(stderr, "mapfile benchmark: %s\n", message.c_str());
  // std::exit does not remove the directory, so it has to be done here first.
  FinishWorkspace();
  std::exit(1);
}

bool StartWorkspace(const std::string& parent, std::string* error) {
  Workspace& w = TheWorkspace();
  // mkdtemp overwrites the six X characters in place, so after the call `pattern` holds the real
  // directory name.
  std::string pattern = parent + "/varez-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot create a directory under " + parent;
    return false;
  }
  w.directory = pattern;
  w.key_file = WorkspacePath("bench.keys");
  WriteFileOrAbort(w.key_file, kKeyFileText);
  return true;
}

void FinishWorkspace() {
  Workspace& w = TheWorkspace();
  DropDocument(w);
  varez::ClearKeys();
  // With no directory set, as before StartWorkspace or on a second call, there is nothing to
  // remove.
  if (w.directory.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(w.directory, ignored);
  w.directory.clear();
}

std::string WorkspacePath(const std::string& name) {
  return (TheWorkspace().directory / name).string();
}

std::string WorkspaceDirectory() { return TheWorkspace().directory.string(); }

FileSystem FileSystemOf(const std::string& directory) {
  struct Known {
    unsigned long magic;
    const char* type;
    bool in_memory;
  };
  static const Known kKnown[] = {
      {0xEF53, "ext2/3/4", false},      {0x58465342, "xfs", false},  {0x9123683E, "btrfs", false},
      {0x794C7630, "overlayfs", false}, {0x01021994, "tmpfs", true}, {0x858458F6, "ramfs", true},
      {0x6969, "nfs", false},           {0xF2F52010, "f2fs", false},
  };
  struct statfs info {};
  if (statfs(directory.c_str(), &info) != 0) return FileSystem{"unknown", false};
  const auto magic = static_cast<unsigned long>(info.f_type);
  for (const Known& known : kKnown) {
    if (known.magic == magic) return FileSystem{known.type, known.in_memory};
  }
  char hex[32];
  // An unlisted type is reported by number and taken as not in memory: 0x1234 gives "type 0x1234".
  std::snprintf(hex, sizeof hex, "type 0x%lx", magic);
  return FileSystem{hex, false};
}

void UseKey(bool on) {
  if (!on) {
    varez::ClearKeys();
    return;
  }
  std::string error;
  if (!varez::UseKeyFile(TheWorkspace().key_file.c_str(), &error)) {
    Abort("the benchmark's key file is not usable: " + error);
  }
}

// The returned reference stays the same object, but its contents are replaced when another size is
// requested. A count of 0 would match the empty corpus and return it with no files written.
const Corpus& CorpusFor(std::size_t factory_parts) {
  Workspace& w = TheWorkspace();
  if (w.corpus.factory_parts == factory_parts) return w.corpus;
  // Dropping before generating keeps two texts from being in memory together.
  DropSize(w);
  Corpus& c = w.corpus;
  c.text = MakeMappingText(kMappingSeed, factory_parts);
  c.factory_parts = factory_parts;
  w.text_sizes[factory_parts] = c.text.size();
  c.library_parts = factory_parts * kLibPartsPerFactoryPart;
  const std::string stem = "map" + std::to_string(factory_parts);
  c.plain_path = WorkspacePath(stem + ".txt");
  c.encrypted_path = WorkspacePath(stem + ".enc");
  WriteFileOrAbort(c.plain_path, c.text);
  WriteEncryptedOrAbort(c.encrypted_path, c.text);
  c.encrypted_size = static_cast<std::size_t>(std::filesystem::file_size(c.encrypted_path));
  return c;
}

const std::map<std::size_t, std::size_t>& TextSizes() { return TheWorkspace().text_sizes; }

// The path is held in this map and not in the workspace, and its "kept" prefix differs from the
// corpus's "map", so DropSize never deletes the file. References into a std::map stay valid as
// other sizes are added.
const std::string& KeptPlainPathFor(std::size_t factory_parts) {
  static std::map<std::size_t, std::string> kept;
  std::string& path = kept[factory_parts];
  if (path.empty()) {
    path = WorkspacePath("kept" + std::to_string(factory_parts) + ".txt");
    WriteFileOrAbort(path, MakeMappingText(kMappingSeed, factory_parts));
  }
  return path;
}

const std::string& JsonPathFor(std::size_t factory_parts) {
  // Must precede the `json_for` test: going from 10000 to 100000, this call deletes the old JSON
  // and resets `json_for` to 0, so the new file is then written.
  CorpusFor(factory_parts);
  Workspace& w = TheWorkspace();
  if (w.json_for != factory_parts) {
    w.json_path = WorkspacePath("map" + std::to_string(factory_parts) + ".json");
    WriteFileOrAbort(w.json_path, MakeMappingJson(kMappingSeed, factory_parts));
    w.json_for = factory_parts;
  }
  return w.json_path;
}

VAREZ& DocumentFor(std::size_t factory_parts) {
  const Corpus& corpus = CorpusFor(factory_parts);
  Workspace& w = TheWorkspace();
  if (w.document_for != factory_parts) {
    DropDocument(w);
    w.document = std::make_unique<VAREZ>();
    // CorpusFor may just have written the encrypted file and left the key on.
    UseKey(false);
    std::string path = corpus.plain_path;
    if (w.document->Read(path.data(), false) != EQV_RM_Success) {
      Abort("VAREZ::Read failed on " + path);
    }
    // Set only after a successful read, so the cache never names a partly read document.
    w.document_for = factory_parts;
  }
  return *w.document;
}

}  // namespace varez_bench
