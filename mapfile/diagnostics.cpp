// varez/diagnostics.h: the account of a read and the reading functions that
// give it.
#include "varez/diagnostics.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/no_throw.h"
#include "files/file_text.h"
#include "mapfile/read_account.h"
#include "mapfile/reader.h"

namespace varez {
namespace mapfile {

void ReadAccount::Add(DiagnosticKind kind, unsigned line, unsigned column, std::string message) {
  ++total;
  const bool always =
      DiagnosticEndsReading(kind) || line == 0 || kind == DiagnosticKind::kUnfinishedText;
  if (!always && kept.size() >= ReadDiagnostics::kMaxKept) return;
  kept.push_back(Diagnostic{kind, line, column, std::move(message)});
}

void ReadAccount::Finish() {
  std::stable_sort(kept.begin(), kept.end(), [](const Diagnostic& a, const Diagnostic& b) {
    // Line 0 (the text as a whole) goes last.
    return (a.line == 0 ? ~0u : a.line) < (b.line == 0 ? ~0u : b.line);
  });
  failure = -1;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // There is no break: if several kept diagnostics end the reading, the last in sorted order
    // becomes the failure.
    if (DiagnosticEndsReading(kept[i].kind)) failure = static_cast<long>(i);
  }
}

}  // namespace mapfile

const char* DiagnosticKindName(DiagnosticKind kind) {
  switch (kind) {
    case DiagnosticKind::kUnknownTag:
      return "unknown-tag";
    case DiagnosticKind::kJoinedTag:
      return "joined-tag";
    case DiagnosticKind::kBadVersion:
      return "bad-version";
    case DiagnosticKind::kControlByte:
      return "control-byte";
    case DiagnosticKind::kEmptyBlock:
      return "empty-block";
    case DiagnosticKind::kRepeatedFactoryPart:
      return "repeated-factory-part";
    case DiagnosticKind::kRepeatedLibraryPart:
      return "repeated-library-part";
    case DiagnosticKind::kSeveralSelected:
      return "several-selected";
    case DiagnosticKind::kNoVersion:
      return "no-version";
    case DiagnosticKind::kUnfinishedText:
      return "unfinished-text";
    case DiagnosticKind::kIntegrityRecord:
      return "integrity-record";
    case DiagnosticKind::kUnclosedQuote:
      return "unclosed-quote";
    case DiagnosticKind::kWrongValueCount:
      return "wrong-value-count";
    case DiagnosticKind::kValueTooLong:
      return "value-too-long";
    case DiagnosticKind::kNothingToApply:
      return "nothing-to-apply";
  }
  return "unknown";
}

// Add and Finish both rely on this: a kind listed here is kept past the cap and can become
// failure(). A new kind counts as not ending the reading until it is added to these cases.
bool DiagnosticEndsReading(DiagnosticKind kind) {
  switch (kind) {
    case DiagnosticKind::kUnclosedQuote:
    case DiagnosticKind::kWrongValueCount:
    case DiagnosticKind::kValueTooLong:
    case DiagnosticKind::kNothingToApply:
      return true;
    default:
      return false;
  }
}

std::string FormatDiagnostic(const char* path, const Diagnostic& diagnostic) {
  std::string text = path != nullptr ? path : "";
  if (diagnostic.line != 0) {
    if (!text.empty()) text += ':';
    text += std::to_string(diagnostic.line);
    if (diagnostic.column != 0) text += ":" + std::to_string(diagnostic.column);
  }
  if (!text.empty()) text += ": ";
  return text + diagnostic.message;
}

// Each object owns a Rep of its own, and copying copies the contents. Since the failure is held as
// an index and not as a pointer, a copy's failure() leads to the copy's own entries.
ReadDiagnostics::ReadDiagnostics() : rep_(new Rep) {}
ReadDiagnostics::ReadDiagnostics(const ReadDiagnostics& other) : rep_(new Rep(*other.rep_)) {}
ReadDiagnostics& ReadDiagnostics::operator=(const ReadDiagnostics& other) {
  *rep_ = *other.rep_;
  return *this;
}
ReadDiagnostics::~ReadDiagnostics() { delete rep_; }

EQV_RM_RetVal ReadDiagnostics::result() const { return rep_->account.result; }
EQV_File_RetVal ReadDiagnostics::open_result() const { return rep_->account.open_result; }
const std::string& ReadDiagnostics::open_reason() const { return rep_->account.open_reason; }
bool ReadDiagnostics::encrypted() const { return rep_->account.encrypted; }
const std::string& ReadDiagnostics::key_name() const { return rep_->account.key_name; }
Integrity ReadDiagnostics::integrity() const { return rep_->account.integrity; }
std::size_t ReadDiagnostics::size() const { return rep_->account.kept.size(); }
const Diagnostic& ReadDiagnostics::at(std::size_t index) const {
  return rep_->account.kept.at(index);
}
std::size_t ReadDiagnostics::total() const { return rep_->account.total; }

const Diagnostic* ReadDiagnostics::failure() const {
  const long index = rep_->account.failure;
  return index < 0 ? nullptr : &rep_->account.kept[static_cast<std::size_t>(index)];
}

// A failed read passes in neither mode. Outside lenient mode a single diagnostic is enough to
// refuse, whether it was kept or only counted.
bool ReadDiagnostics::Passes(CheckMode mode) const {
  if (rep_->account.result != EQV_RM_Success) return false;
  return mode == CheckMode::kLenient || rep_->account.total == 0;
}

namespace {

// ReadMappingBytes, letting a failure for memory through.
EQV_RM_RetVal ReadBytes(VAREZ& document, const char* bytes, std::size_t size, IntegrityCheck check,
                        mapfile::ReadAccount& account) {
  std::string text;
  files::TextOrigin origin;
  const EQV_File_RetVal opened =
      files::LoadBytesText(std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? size : 0),
                           &text, &origin, &account.open_reason, check);
  account.encrypted = origin.encrypted;
  account.integrity = origin.integrity;
  if (opened != EQV_File_Success) {
    account.result = EQV_RM_Failure;
    account.open_result = opened;
    return EQV_RM_Failure;
  }
  const EQV_RM_RetVal result = mapfile::ReadText(document, text, nullptr, &account);
  account.key_name = origin.key_name;
  return result;
}

}  // namespace

// The reading functions below never throw: running out of memory is a
// failed read (mapfile::ReadOutOfMemory), also while their arguments are
// copied.

EQV_RM_RetVal ReadMappingFile(VAREZ& document, const char* path, bool encrypted,
                              ReadDiagnostics& diagnostics) {
  mapfile::ReadAccount& account = detail::DiagnosticsAccess::Reset(diagnostics);
  return base::NoThrow(
      [&] {
        std::string name = path != nullptr ? path : "";
        return mapfile::ReadFile(document, path != nullptr ? name.data() : nullptr, encrypted,
                                 nullptr, &account);
      },
      [&]() noexcept { return mapfile::ReadOutOfMemory(nullptr, &account, EQV_File_CannotOpen); });
}

EQV_RM_RetVal ReadMappingBytes(VAREZ& document, const char* bytes, std::size_t size,
                               ReadDiagnostics& diagnostics) {
  return ReadMappingBytes(document, bytes, size, diagnostics, IntegrityCheck::kRequire);
}

EQV_RM_RetVal ReadMappingBytes(VAREZ& document, const char* bytes, std::size_t size,
                               ReadDiagnostics& diagnostics, IntegrityCheck check) {
  mapfile::ReadAccount& account = detail::DiagnosticsAccess::Reset(diagnostics);
  return base::NoThrow(
      [&] { return ReadBytes(document, bytes, size, check, account); },
      [&]() noexcept { return mapfile::ReadOutOfMemory(nullptr, &account, EQV_File_CannotOpen); });
}

EQV_RM_RetVal ReadMappingText(VAREZ& document, const char* text, std::size_t size,
                              ReadDiagnostics& diagnostics) {
  // The caller's bytes are passed on as a view, without a copy and without the decoding that
  // ReadMappingBytes does first.
  mapfile::ReadAccount& account = detail::DiagnosticsAccess::Reset(diagnostics);
  return mapfile::ReadText(document, std::string_view(text != nullptr ? text : "", size), nullptr,
                           &account);
}

EQV_File_RetVal DecodeMappingBytes(const char* bytes, std::size_t size, std::string* text,
                                   std::string* reason) {
  return DecodeMappingBytes(bytes, size, text, reason, IntegrityCheck::kRequire, nullptr);
}

EQV_File_RetVal DecodeMappingBytes(const char* bytes, std::size_t size, std::string* text,
                                   std::string* reason, IntegrityCheck check,
                                   Integrity* integrity) {
  return base::NoThrow(
      [&] {
        files::TextOrigin origin;
        const EQV_File_RetVal result = files::LoadBytesText(
            std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? size : 0), text, &origin,
            reason, check);
        if (integrity != nullptr) *integrity = origin.integrity;
        return result;
      },
      [&]() noexcept {
        if (integrity != nullptr) *integrity = Integrity::kNotEncrypted;
        base::FailForMemory(reason);
        return EQV_File_CannotOpen;
      });
}

EQV_RM_RetVal ReadMappingFile(VAREZ& document, const char* path, bool encrypted,
                              ReadReport* report) {
  return base::NoThrow(
      [&] {
        std::string name = path != nullptr ? path : "";
        return mapfile::ReadFile(document, path != nullptr ? name.data() : nullptr, encrypted,
                                 report, nullptr);
      },
      [&]() noexcept { return mapfile::ReadOutOfMemory(report, nullptr, EQV_File_CannotOpen); });
}

// A path that is not const picks this overload: the caller's own buffer goes to ReadFile, so there
// is no copy to guard with a try.
EQV_RM_RetVal ReadMappingFile(VAREZ& document, char* path, bool encrypted, ReadReport* report) {
  return mapfile::ReadFile(document, path, encrypted, report, nullptr);
}

EQV_RM_RetVal ReadMappingText(VAREZ& document, const char* text, std::size_t size,
                              ReadReport* report) {
  return mapfile::ReadText(document, std::string_view(text != nullptr ? text : "", size), report,
                           nullptr);
}

}  // namespace varez
