// Mapping documents as the tool's commands use them: read from a file (or a
// pipe) with the reader's line-level diagnostics, walked in order, and freed
// whole.
#ifndef VAREZ_TOOL_MAPPING_MAPPING_H
#define VAREZ_TOOL_MAPPING_MAPPING_H

#include <string>
#include <vector>

#include "io/file_stamp.h"
#include "varez/diagnostics.h"
#include "varez/document.h"
#include "varez/keys.h"

namespace varez_tool {

// A document that destroys every record it holds when it goes: its factory
// parts and lists (Clear) and their library parts, which the library leaves to
// its host, and the factory-part records that only the writing order holds
// (a block that repeats an earlier factory part).
class OwnedDocument {
 public:
  OwnedDocument() = default;
  OwnedDocument(const OwnedDocument&) = delete;
  OwnedDocument& operator=(const OwnedDocument&) = delete;
  ~OwnedDocument();

  VAREZ& get() { return document_; }

 private:
  VAREZ document_;
};

struct FactoryEntry {
  QV_MapFPart* part;
  QV_MapLibList* parts;  // never null
};

// Every factory part once, in the order of the file (the document's walk).
std::vector<FactoryEntry> FactoryParts(VAREZ& document);
// The list's parts in list order. Moves the list's iterator.
std::vector<QV_MapLibPart*> LibraryParts(QV_MapLibList& list);

std::string NameOf(const QV_MapPart& part);
std::string CellOf(const QV_MapFPart& part);
std::string PathOf(QV_MapPart& part);

// A mapping file as a command read it.
struct LoadedMapping {
  // As given on the command line ("-": standard input).
  std::string path;
  // Its form: plain, or encrypted and under which key.
  varez::FileInfo info{};
  // For a file read to be changed: what it was when read.
  FileStamp stamp;
  // What the reader made of it.
  varez::ReadDiagnostics diagnostics;
};

enum class LoadPurpose {
  // The file is only read: a pipe or standard input will do.
  kRead,
  // The file will be written back in place: it must be a regular file, and
  // every line of it must be taken by the reader, since writing it back
  // would lose the others (a factory part with several selected parts is
  // the one problem a change may mend, and an integrity record in plain
  // text, which checks nothing, may go).
  kChange,
  // Only read, and whatever the reader takes of it is enough (check reports
  // the diagnostics itself).
  kInspect,
  // Only read (a pipe will do), to be merged: every line of it must be
  // taken by the reader, as for kChange, since the merged file would lose
  // the others.
  kMerge,
  // The file will be replaced whole (import over it): it must be a regular
  // file that the reader reads to its end; lines it skips go to the backup
  // with the rest of the old text.
  kReplace,
};

// Whether a command reads an encrypted file whose integrity record fails
// (--ignore-integrity, which decrypt, show and check take): kIgnore reads
// what its text holds as it stands, with a warning that names the failure.
// Every other command refuses such a file.
using varez::IntegrityCheck;

// Reads the mapping file at `path` (exactly once, unless its integrity check
// fails and `integrity` ignores that; "-" is standard input) into `document`
// (which is empty). Fails with "varez: PATH:LINE: reason" at a malformed
// record and "varez: PATH: reason" when the file cannot be read; for kChange
// and kMerge also at the lines the reader skips.
LoadedMapping LoadMapping(const std::string& path, VAREZ& document, LoadPurpose purpose,
                          IntegrityCheck integrity = IntegrityCheck::kRequire);

// The plain text of the bytes of the mapping file at `path`, as a read gets
// it (decrypted, its integrity record taken off): the text of a file whose
// integrity check fails too when `integrity` ignores that, with the warning.
// Fails with "varez: PATH: reason" when it does not open.
std::string DecodeMapping(const std::string& path, const std::string& bytes,
                          IntegrityCheck integrity);

// What the reader said about a line of the file shown as `shown`, as
// commands show it: "PATH:LINE: reason", made printable; a conflict marker
// that a merge left is named as one.
std::string DescribeDiagnostic(const std::string& shown, const varez::Diagnostic& diagnostic);

// The form that a read found: plain, or encrypted under a key.
varez::FileInfo FormOf(const varez::ReadDiagnostics& diagnostics);

// The stored factory part and its list, or nulls; names too long for a record
// match nothing (a record would cut them and could match another part).
FactoryEntry FindFactoryPart(VAREZ& document, const std::string& name, const std::string& cell);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_MAPPING_MAPPING_H
