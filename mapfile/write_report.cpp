// varez/write_report.h: the account of a write, and the write-outs of mapping
// text beside VAREZ::Write.
#include "varez/write_report.h"

#include <string>
#include <utility>

#include "base/no_throw.h"
#include "files/file_text.h"
#include "files/output_file.h"
#include "mapfile/document_access.h"
#include "mapfile/write_outcome.h"
#include "mapfile/writer.h"
#include "platform/env.h"
#include "streams/buffer_access.h"
#include "streams/container.h"
#include "streams/keys/key_configuration.h"
#include "streams/keys/key_id.h"
#include "varez/streams.h"

namespace varez {

namespace container = streams::container;
namespace keys = streams::keys;

namespace mapfile {
namespace {

using platform::Step;

// Folds the platform's finer file steps into the ones a report tells. Creating and writing both
// count as the temp file, replacing and linking both as the rename, and any step not listed is
// laid to the target.
WriteStep StepOf(Step step) {
  switch (step) {
    case Step::kCreate:
    case Step::kWrite:
      return WriteStep::kTempFile;
    case Step::kFlush:
      return WriteStep::kFlush;
    case Step::kClose:
      return WriteStep::kClose;
    case Step::kReplace:
    case Step::kLink:
      return WriteStep::kRename;
    default:
      return WriteStep::kTarget;
  }
}

constexpr const char* kNotMappingText =
    "the text holds no factory part and is not mapping text (it does not begin with a record, "
    "or holds a control byte): encrypted, it would not open again";

// The write key and its identifier; false, with the reason, when there is
// none.
bool WriteKey(std::shared_ptr<keys::KeySet>* keys, keys::KeyId* id, std::string* reason) {
  keys::KeyState state = keys::CurrentKeys();
  if (!state.keys) {
    *reason = state.error.empty() ? "no write key is configured"
                                  : "no write key is configured: " + state.error;
    return false;
  }
  if (!keys::MakeKeyId(state.keys->write_key_name(), *id)) {
    *reason = "the key identifier cannot be computed";
    return false;
  }
  *keys = std::move(state.keys);
  return true;
}

}  // namespace

// Overwrites the step, path and reason together, so nothing of an earlier failure is mixed in. The
// backup fields are left alone and keep what was recorded about the backup.
void WriteOutcome::Fail(WriteStep failed, std::string failed_path, std::string why) {
  written = false;
  step = failed;
  path = std::move(failed_path);
  reason = std::move(why);
}

bool WriteOutcome::FailForMemory() noexcept {
  written = false;
  step = WriteStep::kTempFile;
  base::Say(&reason, base::kOutOfMemory);
  return false;
}

void WriteOutcome::LeftBehind(const std::string& left) {
  if (!left.empty()) leftovers.push_back(left);
}

// Picks the account by what is known. A missing key is tested first and is told without a path; an
// error that the buffer recorded gives its own step, path and reason. With no recorded error the
// result alone decides: EQV_File_WriteFailed is put down to the temp file, anything else to the
// target.
void WriteOutcome::FailFile(EQV_File_RetVal result, const platform::FileError& error) {
  if (result == EQV_File_NoKey) {
    Fail(WriteStep::kKey, std::string(), error.reason);
  } else if (error.kind == platform::ErrorKind::kNone) {
    // The opener said nothing more.
    Fail(result == EQV_File_WriteFailed ? WriteStep::kTempFile : WriteStep::kTarget, std::string(),
         result == EQV_File_WriteFailed ? "the text did not reach the disk"
                                        : "the file cannot be opened for writing");
  } else {
    Fail(StepOf(error.step), error.path, error.reason);
  }
}

}  // namespace mapfile

const char* WriteStepName(WriteStep step) {
  switch (step) {
    case WriteStep::kNone:
      return "";
    case WriteStep::kValue:
      return "value";
    case WriteStep::kTarget:
      return "target";
    case WriteStep::kKey:
      return "key";
    case WriteStep::kTempFile:
      return "temp file";
    case WriteStep::kFlush:
      return "flush";
    case WriteStep::kClose:
      return "close";
    case WriteStep::kRename:
      return "rename";
  }
  // Reached only by a value outside the enumerators above, so that message() still has a word to
  // start with.
  return "write";
}

// Each report owns a Rep of its own from construction to destruction, so the accessors need no
// null test. Copying duplicates the outcome, and a later write into one report does not show in
// its copy.
WriteReport::WriteReport() : rep_(new Rep) {}
WriteReport::WriteReport(const WriteReport& other) : rep_(new Rep(*other.rep_)) {}
WriteReport& WriteReport::operator=(const WriteReport& other) {
  *rep_ = *other.rep_;
  return *this;
}
WriteReport::~WriteReport() { delete rep_; }

bool WriteReport::written() const { return rep_->outcome.written; }
WriteStep WriteReport::failed_step() const { return rep_->outcome.step; }
const std::string& WriteReport::failed_path() const { return rep_->outcome.path; }
const std::string& WriteReport::reason() const { return rep_->outcome.reason; }
const std::string& WriteReport::backup_path() const { return rep_->outcome.backup_path; }
const std::string& WriteReport::backup_failure() const { return rep_->outcome.backup_failure; }
const std::vector<std::string>& WriteReport::leftover_paths() const {
  return rep_->outcome.leftovers;
}

std::string WriteReport::message() const {
  const mapfile::WriteOutcome& outcome = rep_->outcome;
  // A fresh report has step kNone and so gives an empty message, as a successful write does. A
  // failed rename of "a.map" with the reason "denied" gives "rename a.map: denied"; without a path
  // it is "rename: denied".
  if (outcome.written || outcome.step == WriteStep::kNone) return std::string();
  std::string text = WriteStepName(outcome.step);
  if (!outcome.path.empty()) text += " " + outcome.path;
  return text + ": " + outcome.reason;
}

bool WriteMappingFile(VAREZ& document, const char* path, bool keep_backup, bool encrypted,
                      WriteReport& report) {
  mapfile::WriteOutcome& outcome = detail::WriteReportAccess::Reset(report);
  return mapfile::WriteDocument(document, path, keep_backup, encrypted, &outcome);
}

namespace {

bool EncodeText(const char* text, std::size_t size, bool encrypted, std::string* bytes,
                std::string* reason);
bool WriteText(const char* path, const char* text, std::size_t size, bool encrypted,
               const char* permissions_of, bool private_text, mapfile::WriteOutcome& outcome);

}  // namespace

// The functions below never throw: out of memory is a failure
// (base/no_throw.h).

bool FormatMappingText(VAREZ& document, std::string* text, std::string* reason) {
  text->clear();
  const bool made = base::NoThrow(
      [&] {
        return mapfile::FormatMappingText(document, detail::DocumentAccess::Version(document) + 1,
                                          *text, reason);
      },
      [&]() noexcept { return base::FailForMemory(reason); });
  if (!made) std::string().swap(*text);
  return made;
}

bool EncodeMappingText(const char* text, std::size_t size, bool encrypted, std::string* bytes,
                       std::string* reason) {
  return base::NoThrow([&] { return EncodeText(text, size, encrypted, bytes, reason); },
                       [&]() noexcept {
                         bytes->clear();
                         return base::FailForMemory(reason);
                       });
}

bool WriteMappingText(const char* path, const char* text, std::size_t size, bool encrypted,
                      const char* permissions_of, bool private_text, WriteReport& report) {
  mapfile::WriteOutcome& outcome = detail::WriteReportAccess::Reset(report);
  return base::NoThrow(
      [&] { return WriteText(path, text, size, encrypted, permissions_of, private_text, outcome); },
      // All memory is taken before the file is opened: it keeps its text.
      [&]() noexcept { return outcome.FailForMemory(); });
}

namespace {

bool EncodeText(const char* text, std::size_t size, bool encrypted, std::string* bytes,
                std::string* reason) {
  std::string ignored;
  if (reason == nullptr) reason = &ignored;
  bytes->clear();
  const std::string_view plain(text != nullptr ? text : "", text != nullptr ? size : 0);
  if (!encrypted) {
    bytes->assign(plain);
    return true;
  }
  if (!files::OpensOnceEncrypted(plain)) {
    *reason = mapfile::kNotMappingText;
    return false;
  }
  std::shared_ptr<keys::KeySet> keys;
  keys::KeyId id{};
  if (!mapfile::WriteKey(&keys, &id, reason)) return false;
  if (!container::Encrypt(plain, keys->key(0).data(), id.data(), bytes)) {
    *reason = "the text could not be encrypted";
    return false;
  }
  return true;
}

bool WriteText(const char* path, const char* text, std::size_t size, bool encrypted,
               const char* permissions_of, bool private_text, mapfile::WriteOutcome& outcome) {
  const std::string_view plain(text != nullptr ? text : "", text != nullptr ? size : 0);
  if (encrypted && !files::OpensOnceEncrypted(plain)) {
    outcome.Fail(WriteStep::kValue, std::string(), mapfile::kNotMappingText);
    return false;
  }
  files::ReplaceOptions options;
  if (permissions_of != nullptr && permissions_of[0] != '\0') {
    platform::FileInfo source;
    platform::FileError error;
    if (!platform::CurrentEnv().GetInfo(permissions_of, &source, &error)) {
      outcome.Fail(WriteStep::kTarget, permissions_of, error.reason);
      return false;
    }
    if (source.type != platform::FileType::kMissing) options.bits_limit &= source.mode;
  }
  if (private_text) options.bits_limit &= 0600;

  roz_oefstream stream;
  const std::string target = path != nullptr ? path : "";
  if (target.empty()) {
    outcome.Fail(WriteStep::kTarget, std::string(), "no path was given");
    return false;
  }
  // The text's copy is made before the file is opened: nothing that can fail
  // comes between the open and the close.
  std::string copy(plain);
  const EQV_File_RetVal opened = files::OpenReplacing(target, options, encrypted, stream);
  if (opened != EQV_File_Success) {
    outcome.FailFile(opened, detail::BufferAccess::LastError(*stream.rdbuf()));
    return false;
  }
  stream.rdbuf()->str(std::move(copy));
  const EQV_File_RetVal closed = QV_CloseFile(stream);
  outcome.LeftBehind(detail::BufferAccess::LeftOver(*stream.rdbuf()));
  if (closed != EQV_File_Success) {
    outcome.FailFile(closed, detail::BufferAccess::LastError(*stream.rdbuf()));
    return false;
  }
  outcome.written = true;
  return true;
}

}  // namespace

}  // namespace varez
