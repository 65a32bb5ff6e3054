/*
 * Reads a mapping file into a document and gives callers ways to walk it, take its fields as
 * strings and look up one factory part. LoadMapping sorts out directories, missing files and
 * streams, then passes a path to ReadInto, which parses it and throws when the read fails. The
 * walks move a position kept inside the document or list, so they gather their results into
 * vectors before handing them out.
 */
#include "mapping.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "failure.h"
#include "file_access.h"
#include "input.h"
#include "printable.h"
#include "private_dir.h"
#include "progress.h"
#include "varez/diagnostics.h"

namespace varez_tool {

// Library parts are deleted first, while the lists that lead to them still exist. Keys found only
// in the writing order are gathered before Clear and deleted after it; the set holds a pointer
// once, so a key listed twice is deleted once.
OwnedDocument::~OwnedDocument() {
  std::set<QV_MapFPart*> filed;
  for (const FactoryEntry& entry : FactoryParts(m_document)) {
    filed.insert(entry.part);
    for (QV_MapLibPart* part : LibraryParts(*entry.parts)) delete part;
  }
  std::set<QVS_Obj*> orderOnly;
  QVS_List order = m_document.Get_List();
  QVS_List_Iterator it(order);
  while (QVS_Obj* key = it()) {
    if (filed.count(static_cast<QV_MapFPart*>(key)) == 0) orderOnly.insert(key);
  }
  m_document.Clear();
  for (QVS_Obj* key : orderOnly) delete key;
}

// A factory part for which the lookup gives no list is left out, so callers can dereference
// `parts` without a check.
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

std::vector<QV_MapLibPart*> LibraryParts(QV_MapLibList& list) {
  std::vector<QV_MapLibPart*> parts;
  list.ResetIter();
  while (QV_MapLibPart* part = list.Iter()) parts.push_back(part);
  return parts;
}

// The buffer starts zeroed, so a name that is not filled in comes back as an empty string.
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

namespace {

// Reads the mapping file `actual` into `document`; messages name `shown`.
varez::FileInfo ReadInto(const std::string& shown, const std::string& actual, VAREZ& document) {
  const varez::FileInfo info = InspectOrFail(shown, actual);
  std::string target = actual;
  // With an error code the size query does not throw; the size serves only the progress step.
  std::error_code sizeError;
  const LongStep step("reading " + ShownPath(shown), std::filesystem::file_size(actual, sizeError));
  varez::ReadReport report{};
  if (varez::ReadMappingFile(document, target.data(), info.encrypted, &report) == EQV_RM_Success) {
    return info;
  }
  // A file that did not open has no line to name, so that case comes first, then a bad record with
  // its line, then whatever else stopped the read.
  if (report.open_result != EQV_File_Success) {
    throw FileFailure(shown, DescribeReadFailure(shown, report.open_result, info));
  }
  if (report.line > 0) throw LineFailure(shown, report.line, report.reason);
  throw FileFailure(shown, report.reason.empty() ? "cannot be read" : report.reason);
}

}  // namespace

LoadedMapping LoadMapping(const std::string& path, VAREZ& document, LoadPurpose purpose) {
  LoadedMapping loaded;
  loaded.path = path;
  const PathKind kind = KindOf(path);
  if (kind == PathKind::kDirectory) throw FileFailure(path, "is a directory, not a mapping file");
  if (kind == PathKind::kMissing) throw FileFailure(path, "no such file");
  if (kind == PathKind::kStream) {
    if (purpose == LoadPurpose::kChange) {
      throw FileFailure(path, path == "-" ? "standard input cannot be changed in place"
                                          : "is not a regular file; it cannot be changed in place");
    }
    // A pipe can be read once: its bytes go to a private file, which the
    // library then reads like any other.
    PrivateDir scratch;
    // The copy is read while `scratch` is in scope; messages still name the path the user gave.
    const std::string copy = scratch.Add("input.map", ReadAllBytes(path));
    loaded.info = ReadInto(path, copy, document);
    return loaded;
  }
  if (purpose == LoadPurpose::kChange) {
    std::string bytes;
    // Stamped before the parse, so the stamp is never newer than the text loaded.
    loaded.stamp = ReadAndStamp(path, &bytes);
  }
  loaded.info = ReadInto(path, path, document);
  return loaded;
}

FactoryEntry FindFactoryPart(VAREZ& document, const std::string& name, const std::string& cell) {
  // A name as long as the buffer is already too long, because the terminating null takes one
  // place.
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
