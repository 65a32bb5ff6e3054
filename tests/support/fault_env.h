// An Env for tests that passes every file operation on to another Env (the
// platform's, by default), records each one, and fails the ones a test
// chooses, with the error it chooses, as a failing disk, a full one or a
// busy file would. While it lives it is the library's Env.
#ifndef VAREZ_TESTS_SUPPORT_FAULT_ENV_H
#define VAREZ_TESTS_SUPPORT_FAULT_ENV_H

#include <functional>
#include <string>
#include <vector>

#include "platform/env.h"

namespace varez_test {

// One file operation as the Env saw it.
struct FileCall {
  varez::platform::Step step;
  // The path it worked on (for a move: the target).
  std::string path;
  // For a move: the path moved from.
  std::string from;
};

class FaultEnv : public varez::platform::Env {
 public:
  // A fault decides, for each call in turn, whether it fails; true fills
  // *error with the failure to report.
  using Fault = std::function<bool(const FileCall& call, std::size_t index,
                                   varez::platform::FileError* error)>;

  // Installs itself as the library's Env over `base`.
  explicit FaultEnv(varez::platform::Env& base = varez::platform::PlatformEnv());
  ~FaultEnv() override;
  FaultEnv(const FaultEnv&) = delete;
  FaultEnv& operator=(const FaultEnv&) = delete;

  // Fails every call of `step` from its `nth` (0-based) on, with `kind` and
  // the system text of `code` (errno values, whatever the platform).
  void FailStep(varez::platform::Step step, varez::platform::ErrorKind kind, int code,
                std::size_t nth = 0);
  // Fails the call at `index` (0-based, counting every call) with `kind`.
  void FailCall(std::size_t index, varez::platform::ErrorKind kind, int code);
  void SetFault(Fault fault) { fault_ = std::move(fault); }
  void ClearFaults() { fault_ = nullptr; }

  // Every call so far, in order, and whether it was made to fail.
  const std::vector<FileCall>& calls() const { return calls_; }
  std::vector<varez::platform::Step> steps() const;
  void ClearCalls() { calls_.clear(); }

  bool GetInfo(const std::string& path, varez::platform::FileInfo* info,
               varez::platform::FileError* error) override;
  bool ReadFile(const std::string& path, std::size_t limit, std::string* bytes,
                varez::platform::FileError* error) override;
  bool ResolveWriteTarget(const std::string& path, std::string* target,
                          varez::platform::FileError* error) override;
  std::FILE* CreateExclusive(const std::string& path, const varez::platform::NewFileMode& mode,
                             varez::platform::FileError* error) override;
  bool SyncFile(std::FILE* file, const std::string& path,
                varez::platform::FileError* error) override;
  bool CloseFile(std::FILE* file, const std::string& path,
                 varez::platform::FileError* error) override;
  bool MoveFile(const std::string& from, const std::string& to, bool replace,
                varez::platform::FileError* error) override;
  bool SyncDirectoryOf(const std::string& path, varez::platform::FileError* error) override;
  bool LinkFile(const std::string& existing, const std::string& link,
                varez::platform::FileError* error) override;
  bool RemoveFile(const std::string& path, varez::platform::FileError* error) override;

 private:
  // Records the call; true when it is to fail (then *error is filled).
  bool Injected(varez::platform::Step step, const std::string& path, const std::string& from,
                varez::platform::FileError* error);

  varez::platform::Env& base_;
  Fault fault_;
  std::vector<FileCall> calls_;
};

// A FileError as a failing system would give it.
varez::platform::FileError SystemError(varez::platform::Step step, varez::platform::ErrorKind kind,
                                       int code, const std::string& path);

}  // namespace varez_test

#endif  // VAREZ_TESTS_SUPPORT_FAULT_ENV_H
