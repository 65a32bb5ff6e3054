// What every Env shares: the names of the steps, the messages, and which Env
// is in use.
#include "platform/env.h"

#include <atomic>
#include <limits>

namespace varez::platform {
namespace {

std::atomic<Env*> replacement{nullptr};

}  // namespace

const char* StepName(Step step) {
  switch (step) {
    case Step::kInspect:
      return "inspect";
    case Step::kRead:
      return "read";
    case Step::kResolve:
      return "resolve";
    case Step::kCreate:
      return "create";
    case Step::kWrite:
      return "write";
    case Step::kFlush:
      return "flush";
    case Step::kClose:
      return "close";
    case Step::kReplace:
      return "rename";
    case Step::kSyncDirectory:
      return "directory sync";
    case Step::kLink:
      return "link";
    case Step::kRemove:
      return "remove";
  }
  return "file operation";
}

std::string FileError::Describe() const {
  std::string text = StepName(step);
  if (!path.empty()) text += " " + path;
  text += ": ";
  text += reason.empty() ? "failed" : reason;
  return text;
}

bool Env::ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t length,
                        std::string* bytes, FileError* error) {
  const std::uint64_t end = offset + length;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  if (end >= offset && end < limit) limit = static_cast<std::size_t>(end);
  if (!ReadFile(path, limit, bytes, error)) return false;
  bytes->erase(0, offset < bytes->size() ? static_cast<std::size_t>(offset) : bytes->size());
  if (bytes->size() > length) bytes->resize(length);
  return true;
}

bool RemoveTemporary(Env& env, const std::string& path, FileError* error) {
  FileError failure;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (env.RemoveFile(path, &failure) || failure.kind == ErrorKind::kNotFound) return true;
  }
  if (error != nullptr) *error = failure;
  return false;
}

Env& CurrentEnv() {
  Env* env = replacement.load(std::memory_order_acquire);
  return env != nullptr ? *env : PlatformEnv();
}

void SetEnvForTesting(Env* env) { replacement.store(env, std::memory_order_release); }

}  // namespace varez::platform
