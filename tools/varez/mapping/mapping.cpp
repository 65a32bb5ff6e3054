/*
 * Loads mapping files and turns what the reader reports into failures, warnings or a description
 * of the file's form. LoadMapping reads a path or stream, retries when a failed integrity check is
 * to be ignored, and lets RequireRead decide by purpose which problems stop the command. Only then
 * does it warn about skipped lines and fill in the form through FormOf. DecodeMapping follows the
 * same two-step integrity rule for bytes that the caller already holds. The remaining functions
 * walk, look up and free the records of a loaded document.
 */
#include "mapping/mapping.h"

#include <set>

#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "console/progress.h"
#include "io/file_access.h"
#include "io/input.h"
#include "mapping/conflict_markers.h"
#include "os/os.h"

namespace varez_tool {

// The order matters: library parts go while their lists can still be walked, and the order-only
// keys are picked out before Clear, while the filed parts they are compared with still exist.
// Comparison is by pointer, not by name, since a repeated block has the same name and cell as the
// filed part.
OwnedDocument::~OwnedDocument() {
  std::set<QV_MapFPart*> filed;
  for (const FactoryEntry& entry : FactoryParts(document_)) {
    filed.insert(entry.part);
    for (QV_MapLibPart* part : LibraryParts(*entry.parts)) delete part;
  }
  std::set<QVS_Obj*> order_only;
  QVS_List order = document_.Get_List();
  QVS_List_Iterator it(order);
  while (QVS_Obj* key = it()) {
    if (filed.count(static_cast<QV_MapFPart*>(key)) == 0) order_only.insert(key);
  }
  document_.Clear();
  for (QVS_Obj* key : order_only) delete key;
}

// The walk's position belongs to the document, so the entries are collected in full before a
// caller works on them. Parts without a list are dropped, which keeps `parts` non-null.
std::vector<FactoryEntry> FactoryParts(VAREZ& document) {
  std::vector<FactoryEntry> entries;
  for (QV_MapFPart* part = document.GetFirstFactoryPart(); part != nullptr;
       part = document.GetNextFactoryPart()) {
    std::string name = NameOf(*part);
    std::string cell = CellOf(*part);
    QV_MapLibList* parts = document.GetPartLibList(name.data(), cell.data());
    if (parts != nullptr) entries.push_back(FactoryEntry{part, parts});
  }
  return entries;
}

// The iterator is reset first, so the result is the whole list even if an earlier walk stopped
// halfway.
std::vector<QV_MapLibPart*> LibraryParts(QV_MapLibList& list) {
  std::vector<QV_MapLibPart*> parts;
  list.ResetIter();
  while (QV_MapLibPart* part = list.Iter()) parts.push_back(part);
  return parts;
}

std::string NameOf(const QV_MapPart& part) {
  char name[QV_MAP_NAME_SIZE] = {};
  part.GetName(name);
  return name;
}

std::string CellOf(const QV_MapFPart& part) {
  char cell[QV_MAP_NAME_SIZE] = {};
  part.GetCellName(cell);
  return cell;
}

std::string PathOf(QV_MapPart& part) {
  char path[QV_MAP_PATH_SIZE] = {};
  part.GetPath(path);
  return path;
}

// Meant for a read that opened, which is why `exists` is simply set. An encrypted file whose key
// name is empty stays marked encrypted with `key_known` false and no key id.
varez::FileInfo FormOf(const varez::ReadDiagnostics& diagnostics) {
  varez::FileInfo info{};
  info.exists = true;
  info.encrypted = diagnostics.encrypted();
  info.key_name = diagnostics.key_name();
  info.key_known = !info.key_name.empty();
  if (info.key_known) info.key_id_hex = varez::KeyIdHex(info.key_name.c_str());
  return info;
}

std::string DescribeDiagnostic(const std::string& shown, const varez::Diagnostic& diagnostic) {
  const std::string marker = ConflictMarkerOf(diagnostic);
  if (marker.empty()) return Printable(varez::FormatDiagnostic(shown.c_str(), diagnostic));
  // Only the message is replaced, in a copy, so the line number still points at the marker. A
  // message that starts with unknown tag "=======" thus becomes one about the conflict marker
  // "=======".
  varez::Diagnostic named = diagnostic;
  named.message = "conflict marker \"" + marker +
                  "\" of a merge that is not resolved: keep the lines of one side and remove "
                  "the markers";
  return Printable(varez::FormatDiagnostic(shown.c_str(), named));
}

namespace {

// What a failed integrity check says beside its reason.
constexpr const char* kIntegrityHint =
    " (--ignore-integrity on decrypt, show or check reads what is left of it)";

// The warning of a file read with its integrity check failed.
void WarnIgnoredIntegrity(const std::string& path, const std::string& reason) {
  Warn(ShownPath(path) + ": " + Printable(reason) +
       "; read as it stands (--ignore-integrity): check what it holds before you rely on it");
}

// Fails unless the read took the whole text; for a change, unless it took
// every line that writing back would keep.
void RequireRead(const std::string& path, const varez::ReadDiagnostics& diagnostics,
                 LoadPurpose purpose) {
  // This holds for every purpose, kInspect included: a file that did not open has nothing to
  // inspect. The hint about --ignore-integrity is added only when the integrity check is what
  // failed.
  if (diagnostics.open_result() != EQV_File_Success) {
    throw FileFailure(
        path,
        Printable(diagnostics.open_reason()).empty()
            ? DescribeUnreadable(path)
            : Printable(diagnostics.open_reason()) +
                  (diagnostics.integrity() == varez::Integrity::kFailed ? kIntegrityHint : ""));
  }
  const std::string shown = ShownPath(path);
  // The caller reports the diagnostics itself, so even a malformed record is no failure here.
  if (purpose == LoadPurpose::kInspect) return;
  if (const varez::Diagnostic* failure = diagnostics.failure()) {
    throw Failure("varez: " + Printable(varez::FormatDiagnostic(shown.c_str(), *failure)));
  }
  // kRead and kReplace end here: a malformed record has stopped them above, but skipped lines do
  // not.
  if (purpose != LoadPurpose::kChange && purpose != LoadPurpose::kMerge) return;
  std::string lost;
  std::size_t count = 0;
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    const varez::Diagnostic& diagnostic = diagnostics.at(i);
    // Two selected parts are what a change may mend; an integrity record in
    // plain text checks nothing, and writing back without it loses nothing.
    if (diagnostic.kind == varez::DiagnosticKind::kSeveralSelected ||
        diagnostic.kind == varez::DiagnosticKind::kIntegrityRecord) {
      continue;
    }
    // Every problem is counted but only the first five are spelled out: with seven, the message
    // has five lines and then says 7 problems.
    if (count++ < 5) lost += "varez: " + DescribeDiagnostic(shown, diagnostic) + "\n";
  }
  if (count > 0) {
    throw Failure(lost + "varez: " + shown +
                  (purpose == LoadPurpose::kChange ? ": not changed: writing it back would lose"
                                                   : ": not merged: the merged file would lose") +
                  " what the reader does not take (" + Counted(count, "problem") +
                  "; 'varez check' lists them, 'varez edit' mends them)");
  }
}

}  // namespace

LoadedMapping LoadMapping(const std::string& path, VAREZ& document, LoadPurpose purpose,
                          IntegrityCheck integrity) {
  LoadedMapping loaded;
  loaded.path = path;
  const PathKind kind = KindOf(path);
  if (kind == PathKind::kDirectory) throw FileFailure(path, "is a directory, not a mapping file");
  if (kind == PathKind::kMissing) throw FileFailure(path, "no such file");
  // Both purposes end in a write over the path, so both need a regular file and a stamp of its
  // contents.
  const bool in_place = purpose == LoadPurpose::kChange || purpose == LoadPurpose::kReplace;
  if (kind == PathKind::kStream && in_place) {
    throw FileFailure(path, path == "-" ? "standard input cannot be changed in place"
                                        : "is not a regular file; it cannot be changed in place");
  }
  // Reads for kRead, kInspect and kMerge come this way when the file is regular; they leave
  // `stamp` at its default, as streams do.
  if (kind == PathKind::kRegular && !in_place) {
    // The library reads the file itself, once.
    const LongStep step("reading " + ShownPath(path), os::Inspect(path).size);
    varez::ReadMappingFile(document, path.c_str(), false, loaded.diagnostics);
    if (loaded.diagnostics.integrity() == varez::Integrity::kFailed &&
        integrity == IntegrityCheck::kIgnore) {
      // Read once more, from its bytes, to take what its text holds.
      const std::string reason = loaded.diagnostics.open_reason();
      // The second read replaces the diagnostics of the first, so RequireRead judges the text as
      // it was finally taken.
      const std::string bytes = ReadAllBytes(path);
      varez::ReadMappingBytes(document, bytes.data(), bytes.size(), loaded.diagnostics, integrity);
      WarnIgnoredIntegrity(path, reason);
    }
  } else {
    // Read once here: a pipe's bytes can be read only once, and a file to be
    // changed is stamped with the very bytes that were read.
    std::string bytes;
    if (kind == PathKind::kRegular) {
      loaded.stamp = ReadAndStamp(path, &bytes);
    } else {
      bytes = ReadAllBytes(path);
    }
    const LongStep step("reading " + ShownPath(path), bytes.size());
    varez::ReadMappingBytes(document, bytes.data(), bytes.size(), loaded.diagnostics);
    if (loaded.diagnostics.integrity() == varez::Integrity::kFailed &&
        integrity == IntegrityCheck::kIgnore) {
      // The reason is copied before the retry, which reuses the same diagnostics object and would
      // otherwise lose what the warning has to name.
      const std::string reason = loaded.diagnostics.open_reason();
      varez::ReadMappingBytes(document, bytes.data(), bytes.size(), loaded.diagnostics, integrity);
      WarnIgnoredIntegrity(path, reason);
    }
  }
  // This comes after any retry, so an integrity failure that was ignored no longer counts as a
  // file that did not open.
  RequireRead(path, loaded.diagnostics, purpose);
  // Other purposes need no warning: kChange and kMerge have already failed on lines that would be
  // lost, and kInspect leaves the report to its caller.
  if (purpose == LoadPurpose::kRead && loaded.diagnostics.total() > 0) {
    // What is shown is what the reader took; the lines it skipped are not.
    Warn(ShownPath(path) + ": " + Counted(loaded.diagnostics.total(), "problem") +
         " ('varez check' lists them); shown is what the reader took");
  }
  loaded.info = FormOf(loaded.diagnostics);
  return loaded;
}

std::string DecodeMapping(const std::string& path, const std::string& bytes,
                          IntegrityCheck integrity) {
  std::string text;
  std::string reason;
  varez::Integrity found = varez::Integrity::kNotEncrypted;
  // The first attempt always requires integrity, even when the caller would ignore it, so that an
  // intact file gives its text without a warning.
  if (varez::DecodeMappingBytes(bytes.data(), bytes.size(), &text, &reason,
                                IntegrityCheck::kRequire, &found) == EQV_File_Success) {
    return text;
  }
  // Ignoring integrity helps with nothing else: any other failure to open is final and is reported
  // without the hint.
  if (found != varez::Integrity::kFailed) throw FileFailure(path, reason);
  if (integrity != IntegrityCheck::kIgnore) throw FileFailure(path, reason + kIntegrityHint);
  std::string ignored;
  if (varez::DecodeMappingBytes(bytes.data(), bytes.size(), &text, &ignored, integrity, &found) !=
      EQV_File_Success) {
    throw FileFailure(path, ignored);
  }
  // The warning names the first attempt's reason, the integrity failure; `ignored` belongs to the
  // second attempt.
  WarnIgnoredIntegrity(path, reason);
  return text;
}

FactoryEntry FindFactoryPart(VAREZ& document, const std::string& name, const std::string& cell) {
  // The check uses >= because a record's buffer also holds the terminating null. The copies below
  // give the lookups writable characters.
  if (name.size() >= QV_MAP_NAME_SIZE || cell.size() >= QV_MAP_NAME_SIZE) {
    return FactoryEntry{nullptr, nullptr};
  }
  std::string n = name;
  std::string c = cell;
  QV_MapFPart* part = document.GetFactoryPart(n.data(), c.data());
  QV_MapLibList* parts = document.GetPartLibList(n.data(), c.data());
  if (part == nullptr || parts == nullptr) return FactoryEntry{nullptr, nullptr};
  return FactoryEntry{part, parts};
}

}  // namespace varez_tool
