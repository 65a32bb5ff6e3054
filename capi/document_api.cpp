// Documents: making and freeing them, reading and writing their files, the
// version, the document's last failure, and the quote check.
#include <cstdio>
#include <memory>
#include <string>

#include "capi/boundary.h"
#include "capi/contents.h"
#include "capi/read_outcome.h"
#include "capi/values.h"
#include "varez/diagnostics.h"
#include "varez/keys.h"
#include "varez/varez_c.h"
#include "varez/write_report.h"

namespace varez::capi {
namespace {

constexpr uint32_t kWriteFlags =
    VAREZ_WRITE_KEEP_BACKUP | VAREZ_WRITE_PLAIN | VAREZ_WRITE_ENCRYPTED;

// Whether a write without a form asked for encrypts: as the file at `path`
// is, plain for a new one. A file whose form cannot be told is not written.
bool KeepsItsForm(const char* path) {
  FileInfo info{};
  std::string error;
  if (!InspectFile(path, &info, &error)) {
    // The message names the path already: "P: cannot be read: is a directory".
    Refuse(VAREZ_ERR_IO,
           "cannot write " + error + "; whether it is plain or encrypted cannot be told");
  }
  return info.exists && info.encrypted;
}

varez_status StatusOfWrite(const WriteReport& report) {
  // The writer reports running out of memory as a failure of its temporary
  // file, in these words.
  if (SaysOutOfMemory(report.reason())) return VAREZ_ERR_NO_MEMORY;
  switch (report.failed_step()) {
    case WriteStep::kValue:
      return VAREZ_ERR_BAD_VALUE;
    case WriteStep::kKey:
      return VAREZ_ERR_NO_KEY;
    default:
      return VAREZ_ERR_IO;
  }
}

}  // namespace
}  // namespace varez::capi

using varez::capi::Guarded;
using varez::capi::Refuse;
using varez::capi::RequireNonNull;
using varez::capi::RequirePath;

extern "C" {

varez_status VAREZ_CALL varez_document_new(varez_document** out) {
  if (out != nullptr) *out = nullptr;
  return Guarded(nullptr, [&] {
    RequireNonNull(out, "out");
    *out = new varez_document;
  });
}

void VAREZ_CALL varez_document_free(varez_document* doc) { delete doc; }

varez_status VAREZ_CALL varez_document_read(varez_document* doc, const char* path) {
  return Guarded(doc, [&] {
    RequireNonNull(doc, "the document");
    RequirePath(path);
    auto mapping = std::make_unique<VAREZ>();
    // A file without a version record keeps the document's, as Read does.
    mapping->SetVersion(doc->contents.mapping().GetVersion());
    varez::capi::Contents read(std::move(mapping));
    varez::ReadDiagnostics diagnostics;
    varez::ReadMappingFile(read.mapping(), path, false, diagnostics);
    varez::capi::RequireRead(path, diagnostics);
    read.Adopt(doc);
    // Nothing below throws: the old contents go with `read`.
    doc->contents.swap(read);
    doc->read_problems = diagnostics.total();
    doc->integrity = varez::capi::IntegrityOf(diagnostics.integrity());
  });
}

varez_status VAREZ_CALL varez_document_write(varez_document* doc, const char* path,
                                             uint32_t flags) {
  return Guarded(doc, [&] {
    RequireNonNull(doc, "the document");
    RequirePath(path);
    if ((flags & ~varez::capi::kWriteFlags) != 0) {
      char unknown[16];
      std::snprintf(unknown, sizeof(unknown), "0x%x",
                    static_cast<unsigned>(flags & ~varez::capi::kWriteFlags));
      Refuse(VAREZ_ERR_INVALID_ARGUMENT, std::string("unknown write flags ") + unknown);
    }
    if ((flags & VAREZ_WRITE_PLAIN) != 0 && (flags & VAREZ_WRITE_ENCRYPTED) != 0) {
      Refuse(VAREZ_ERR_INVALID_ARGUMENT,
             "VAREZ_WRITE_PLAIN and VAREZ_WRITE_ENCRYPTED cannot be given together");
    }
    bool encrypted = (flags & VAREZ_WRITE_ENCRYPTED) != 0;
    if ((flags & (VAREZ_WRITE_PLAIN | VAREZ_WRITE_ENCRYPTED)) == 0) {
      encrypted = varez::capi::KeepsItsForm(path);
    }
    auto report = std::make_unique<varez::WriteReport>();
    const bool written = varez::WriteMappingFile(
        doc->contents.mapping(), path, (flags & VAREZ_WRITE_KEEP_BACKUP) != 0, encrypted, *report);
    doc->last_write = std::move(report);
    if (written) return;
    const varez::WriteReport& failed = *doc->last_write;
    std::string message = "cannot write " + std::string(path) + ": " + failed.message() +
                          "; the file keeps its previous content";
    if (!failed.backup_path().empty()) {
      message += " (and a copy of it is in " + failed.backup_path() + ")";
    }
    Refuse(varez::capi::StatusOfWrite(failed), message);
  });
}

const char* VAREZ_CALL varez_document_backup_path(const varez_document* doc) {
  if (doc == nullptr) return nullptr;
  return doc->last_write ? doc->last_write->backup_path().c_str() : "";
}

uint32_t VAREZ_CALL varez_document_version(const varez_document* doc) {
  return doc == nullptr ? 0 : const_cast<VAREZ&>(doc->contents.mapping()).GetVersion();
}

varez_status VAREZ_CALL varez_document_set_version(varez_document* doc, uint32_t version) {
  return Guarded(doc, [&] {
    RequireNonNull(doc, "the document");
    doc->contents.mapping().SetVersion(version);
  });
}

const char* VAREZ_CALL varez_document_errmsg(const varez_document* doc) {
  return doc == nullptr ? nullptr : doc->error.message();
}

uint32_t VAREZ_CALL varez_document_error_line(const varez_document* doc) {
  return doc == nullptr ? 0 : doc->error.line();
}

size_t VAREZ_CALL varez_document_read_problems(const varez_document* doc) {
  return doc == nullptr ? 0 : doc->read_problems;
}

int32_t VAREZ_CALL varez_document_integrity(const varez_document* doc) {
  return doc == nullptr ? VAREZ_INTEGRITY_NOT_ENCRYPTED : doc->integrity;
}

varez_status VAREZ_CALL varez_document_contains_quotes(const char* path, int* quoted) {
  return Guarded(nullptr, [&] {
    RequirePath(path);
    RequireNonNull(quoted, "quoted");
    VAREZ checker;
    std::string target = path;
    const EQV_RM_RetVal found = checker.DoesQvmContainQuotes(target.data(), false);
    if (found != EQV_RM_Failure) {
      *quoted = found == EQV_RM_Success ? 1 : 0;
      return;
    }
    // Why not: a read of the file says it as every read does. The check may
    // also have failed for want of memory alone: once more, then the file is
    // taken to hold no record.
    varez::capi::Contents read(std::make_unique<VAREZ>());
    varez::ReadDiagnostics diagnostics;
    varez::ReadMappingFile(read.mapping(), path, false, diagnostics);
    varez::capi::RequireOpened(path, diagnostics);
    const EQV_RM_RetVal again = checker.DoesQvmContainQuotes(target.data(), false);
    if (again != EQV_RM_Failure) {
      *quoted = again == EQV_RM_Success ? 1 : 0;
      return;
    }
    Refuse(VAREZ_ERR_NOT_FOUND,
           std::string(path) +
               ": holds no record to look at (it is empty, holds only a version, or a line "
               "longer than 511 bytes comes first)");
  });
}

}  // extern "C"
