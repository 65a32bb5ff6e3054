// A write-out that replaces its target in one step: the text goes to a new
// temporary file beside the target, which is flushed to the disk, closed and
// moved over the target once the text is complete, and removed otherwise.
// At any moment the target holds either its old or its new complete text.
//
// Temporary files are named "<file name>.tmp-<12 hex digits>" in the target's
// directory, so that the move stays within one file system. Each is removed
// (tried twice) once it is moved or thrown away; one that cannot be is named
// by leftover(). One left behind by a writer that was killed may hold the
// only whole copy of a text (docs/reliability.md).
#ifndef VAREZ_FILES_ATOMIC_REPLACE_H
#define VAREZ_FILES_ATOMIC_REPLACE_H

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/env.h"
#include "streams/buffer_access.h"

namespace varez::files {

struct ReplaceOptions {
  // When `like` is given, the new file gets exactly the permission bits of
  // that file and, where the writer may give them, its owner and group (a
  // group that cannot be given takes the group bits with it: no one gets
  // access the model did not give them). Otherwise a target that exists
  // already passes its own on in the same way, and a new target gets 0666
  // less the umask.
  const platform::FileInfo* like = nullptr;
  // Bits the new file never has more of, whatever the rules above give.
  unsigned bits_limit = 07777;
  // False: the target must not exist when the text is moved into place
  // (backups never replace a file): the move then takes the next name that
  // `alternative_name` gives (for n = 2, 3, ...), or fails with kExists when
  // there is none. Such a target is taken as it is spelled: a symbolic link
  // of that name is an existing file, never followed.
  bool replace_existing = true;
  std::function<std::string(unsigned n)> alternative_name;
};

class AtomicReplace : public detail::FileAttachment {
 public:
  // Creates the temporary file for replacing `path` and returns it with the
  // handle to write the text to; the target is left as it is. Null, with the
  // reason in *error, when the target is a directory or another non-regular
  // file, exists but may not be written, or the temporary file cannot be
  // created next to it (no such directory, no permission, a full disk).
  static std::unique_ptr<AtomicReplace> Begin(const std::string& path,
                                              const ReplaceOptions& options, std::FILE** file,
                                              platform::FileError* error);

  // Removes the temporary file if Finish never ran.
  ~AtomicReplace() override;

  // With `commit`: flush to the disk, close, move over the target, then make
  // the move durable. False when any step up to the move failed; the
  // temporary file is then removed and the target untouched. A failed
  // directory sync after the move is recorded but does not undo the move:
  // the target then holds the new text. A move that removed the target and
  // then failed (kTargetGone) keeps the temporary file, the one copy of the
  // new text, and error() names it. Without `commit`: closes and removes the
  // temporary file.
  bool Finish(std::FILE* file, bool commit) override;

  // The first step that failed, or an error of kind kNone.
  const platform::FileError& error() const override { return error_; }

  // Where the text is written until it is moved into place.
  const std::string& temporary_path() const { return temporary_; }
  const std::string& written_path() const override { return temporary_; }

  // Where the text went (or goes): the target, or the alternative name that
  // was free.
  const std::string& target() const override { return target_; }

  // The temporary name, when it could not be removed (tried twice): after a
  // move that gives the text a new name without replacing one (POSIX links
  // it there, and the temporary name goes afterwards), or after the text
  // was thrown away. Empty when it went.
  const std::string& leftover() const override { return leftover_; }

 private:
  AtomicReplace(std::string target, std::string temporary, const ReplaceOptions& options);
  void Discard();
  bool MoveIntoPlace(platform::FileError* failure);
  bool MoveToFreeName(platform::FileError* failure);

  std::string target_;
  std::string temporary_;
  bool replace_existing_;
  std::function<std::string(unsigned n)> alternative_name_;
  bool pending_ = true;
  platform::FileError error_;
  std::string leftover_;
};

// Gives the file at `existing` the further name `path` (a hard link), in one
// step: the link is made under a temporary name beside `path` and moved over
// whatever `path` names, then the directory is synced (a failed sync, as
// after a write-out's move, leaves the name in place). True also when `path`
// already names that file. False, with the reason in *error, when the file
// system cannot link the two (no links, another file system, no permission)
// or a step fails; `path` is then as it was. The temporary name is removed
// either way (tried twice); when it stays, *leftover (when not null) names
// it: a further name of `existing`.
bool LinkReplace(const std::string& existing, const std::string& path, platform::FileError* error,
                 std::string* leftover = nullptr);

// Gives the file at `existing` the further name `path` (a hard link) only
// while no file has that name, or else the first free one that
// `alternative_name` gives for n = 2, 3, ... (a symbolic link of a name is a
// file there, never followed); then syncs the directory. True, with the name
// taken in *placed; false, with the reason in *error, when the file system
// cannot link the two or no name is free.
bool LinkToFreeName(const std::string& existing, const std::string& path,
                    const std::function<std::string(unsigned n)>& alternative_name,
                    std::string* placed, platform::FileError* error);

}  // namespace varez::files

#endif  // VAREZ_FILES_ATOMIC_REPLACE_H
