/*
 * Stands between the library and a real Env, so that tests can see the file operations made and
 * break chosen ones. Each override first passes through Injected, which records the call and asks
 * the current fault about it; if the fault declines, the call goes on to the base Env. CloseFile
 * is the exception, as it closes the file in the base first. One fault is held at a time, so
 * setting another replaces it.
 */
#include "fault_env.h"

#include <cstring>
#include <memory>
#include <utility>

namespace varez_test {

using varez::platform::ErrorKind;
using varez::platform::FileError;
using varez::platform::Step;

FileError SystemError(Step step, ErrorKind kind, int code, const std::string& path) {
  FileError error;
  error.step = step;
  error.kind = kind;
  error.code = code;
  error.path = path;
  error.reason = std::strerror(code);
  return error;
}

// Keeps only a reference to the base, which must outlive this object.
FaultEnv::FaultEnv(varez::platform::Env& base) : base_(base) {
  varez::platform::SetEnvForTesting(this);
}

FaultEnv::~FaultEnv() { varez::platform::SetEnvForTesting(nullptr); }

void FaultEnv::FailStep(Step step, ErrorKind kind, int code, std::size_t nth) {
  // The count is shared because copies of a std::function copy its captures; with a shared pointer
  // they all advance one count.
  auto seen = std::make_shared<std::size_t>(0);
  fault_ = [step, kind, code, nth, seen](const FileCall& call, std::size_t, FileError* error) {
    // The count moves only on calls of the chosen step. With nth 2, the first two such calls see 0
    // and 1 and pass; the third sees 2 and fails, as do later ones.
    if (call.step != step || (*seen)++ < nth) return false;
    *error = SystemError(call.step, kind, code, call.path);
    return true;
  };
}

void FaultEnv::FailCall(std::size_t index, ErrorKind kind, int code) {
  fault_ = [index, kind, code](const FileCall& call, std::size_t at, FileError* error) {
    if (at != index) return false;
    *error = SystemError(call.step, kind, code, call.path);
    return true;
  };
}

std::vector<Step> FaultEnv::steps() const {
  std::vector<Step> steps;
  for (const FileCall& call : calls_) steps.push_back(call.step);
  return steps;
}

bool FaultEnv::Injected(Step step, const std::string& path, const std::string& from,
                        FileError* error) {
  // Recorded before the fault is asked, so the call's index is its place in calls_, and failed
  // calls are counted too.
  calls_.push_back(FileCall{step, path, from});
  FileError injected;
  if (!fault_ || !fault_(calls_.back(), calls_.size() - 1, &injected)) return false;
  if (error != nullptr) *error = injected;
  return true;
}

bool FaultEnv::GetInfo(const std::string& path, varez::platform::FileInfo* info, FileError* error) {
  if (Injected(Step::kInspect, path, "", error)) return false;
  return base_.GetInfo(path, info, error);
}

bool FaultEnv::ReadFile(const std::string& path, std::size_t limit, std::string* bytes,
                        FileError* error) {
  if (Injected(Step::kRead, path, "", error)) {
    // A failed read must not leave the caller's earlier bytes in place.
    bytes->clear();
    return false;
  }
  return base_.ReadFile(path, limit, bytes, error);
}

bool FaultEnv::ResolveWriteTarget(const std::string& path, std::string* target, FileError* error) {
  if (Injected(Step::kResolve, path, "", error)) return false;
  return base_.ResolveWriteTarget(path, target, error);
}

std::FILE* FaultEnv::CreateExclusive(const std::string& path,
                                     const varez::platform::NewFileMode& mode, FileError* error) {
  if (Injected(Step::kCreate, path, "", error)) return nullptr;
  return base_.CreateExclusive(path, mode, error);
}

// One call records two operations, kWrite and then kFlush, so it takes two indexes for FailCall
// unless the write is made to fail.
bool FaultEnv::SyncFile(std::FILE* file, const std::string& path, FileError* error) {
  // The write step stands for stdio handing the written bytes to the system,
  // where a full disk or a failing device shows; the flush for the sync.
  if (Injected(Step::kWrite, path, "", error)) return false;
  if (Injected(Step::kFlush, path, "", error)) {
    // The write step has passed, so the bytes do reach the file; only the base's sync is left out.
    std::fflush(file);
    return false;
  }
  return base_.SyncFile(file, path, error);
}

bool FaultEnv::CloseFile(std::FILE* file, const std::string& path, FileError* error) {
  // Closed for real before a failure is injected, so that the stream does not leak. An injected
  // error then replaces whatever the base reported.
  const bool closed = base_.CloseFile(file, path, error);
  if (Injected(Step::kClose, path, "", error)) return false;
  return closed;
}

bool FaultEnv::MoveFile(const std::string& from, const std::string& to, bool replace,
                        FileError* error) {
  if (Injected(Step::kReplace, to, from, error)) return false;
  return base_.MoveFile(from, to, replace, error);
}

bool FaultEnv::SyncDirectoryOf(const std::string& path, FileError* error) {
  if (Injected(Step::kSyncDirectory, path, "", error)) return false;
  return base_.SyncDirectoryOf(path, error);
}

bool FaultEnv::LinkFile(const std::string& existing, const std::string& link, FileError* error) {
  // As for a move, the new name is recorded as the path and the existing one as from.
  if (Injected(Step::kLink, link, existing, error)) return false;
  return base_.LinkFile(existing, link, error);
}

bool FaultEnv::RemoveFile(const std::string& path, FileError* error) {
  if (Injected(Step::kRemove, path, "", error)) return false;
  return base_.RemoveFile(path, error);
}

}  // namespace varez_test
