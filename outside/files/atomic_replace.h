// A write-out that replaces its target in one step: the text goes to a new
// temporary file in the target's directory, which is flushed, synced and
// renamed over the target once the text is complete, and removed otherwise.
// At any moment the target holds either its old or its new complete text.
#ifndef VAREZ_OUTSIDE_FILES_ATOMIC_REPLACE_H
#define VAREZ_OUTSIDE_FILES_ATOMIC_REPLACE_H

#include <cstdio>
#include <memory>
#include <string>

#include "outside/files/write_target.h"
#include "streams/buffer_access.h"

namespace varez::files {

class AtomicReplace : public detail::FileAttachment {
 public:
  // Creates the temporary file for replacing `path` and returns it with the
  // handle to write the text to; the target is left as it is. Null (errno
  // set) when the target is a directory or another non-regular file, exists
  // but may not be written, or the temporary file cannot be created next to
  // it (no such directory, no permission).
  static std::unique_ptr<AtomicReplace> Begin(const std::string& path, std::FILE** file);

  // Removes the temporary file if Finish never ran.
  ~AtomicReplace() override;

  // With `commit`: flush, sync, close, rename over the target, then sync the
  // directory. False when any step up to the rename failed; the temporary
  // file is then removed and the target untouched. Without `commit`: closes
  // and removes the temporary file.
  bool Finish(std::FILE* file, bool commit) override;

 private:
  AtomicReplace(WriteTarget target, std::string temporary);
  void Discard();

  WriteTarget target_;
  std::string temporary_;
  bool pending_ = true;
};

}  // namespace varez::files

#endif  // VAREZ_OUTSIDE_FILES_ATOMIC_REPLACE_H
