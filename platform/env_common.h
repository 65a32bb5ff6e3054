// What the Envs (env.h) share where every system does it alike: how a
// FileError is filled (a failure that the C library reports in errno, a
// refusal of the library's own), how a file just created that did not
// become a stream goes again, and how an opened file is read whole. Only
// the implementations of an Env use these.
//
// Threads: any thread.
#ifndef VAREZ_PLATFORM_ENV_COMMON_H
#define VAREZ_PLATFORM_ENV_COMMON_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/no_throw.h"
#include "platform/env.h"

namespace varez::platform {

// The kind of failure that the errno value `code` names; kOther for a code
// no kind stands for.
ErrorKind KindOfErrno(int code);

// Records, when error is not null, that `step` on `path` failed with the
// errno value `code`: its kind, the code and the C library's text for it.
// Returns false.
bool FailErrno(FileError* error, Step step, const std::string& path, int code);

// Records, when error is not null, that the library refused `step` on
// `path` itself: `kind` and `reason`, no system code. Returns false.
bool Refuse(FileError* error, Step step, const std::string& path, ErrorKind kind,
            const char* reason);

// Records, when error is not null and as far as memory allows, that the
// file at `path` is too large to hold in memory (kTooLarge). Returns false.
bool RefuseTooLarge(FileError* error, Step step, const std::string& path) noexcept;

// Removes the file that `env` has just created at `path` and that did not
// become a stream, as RemoveTemporary does (tried twice); when its empty
// file stays, the create's failure in *error (when not null) says so.
void RemoveAbandoned(Env& env, const std::string& path, FileError* error);

// Takes the bytes of the opened file at `path`, which the system says is
// `size` bytes long, into *bytes, up to `limit`: into a string of that size,
// so that the text is held once, and then whatever the file grew by
// meanwhile, to its end or the limit. `read_into(data, size, &filled)` is
// the Env's read loop: it fills the `size` bytes at `data` from the file's
// position until they are full or the file ends, says in *filled how many
// came, and gives false with *error filled when a read fails. A file too
// large for memory is refused as RefuseTooLarge says.
template <class ReadInto>
bool ReadWhole(const std::string& path, std::uint64_t size, std::size_t limit, std::string* bytes,
               FileError* error, ReadInto&& read_into) {
  const std::uint64_t wanted = size < limit ? size : limit;
  if (wanted > bytes->max_size()) return RefuseTooLarge(error, Step::kRead, path);
  return base::NoThrow(
      [&] {
        bytes->resize(static_cast<std::size_t>(wanted));
        std::size_t filled = 0;
        if (!read_into(&(*bytes)[0], bytes->size(), &filled)) return false;
        bytes->resize(filled);
        // Whether the file grew since its size was taken is asked through a
        // small buffer: growing the text itself to ask would copy it and,
        // for a moment, hold it twice, for the file that is as large as it
        // said.
        char more[4096];
        while (bytes->size() < limit) {
          const std::size_t room =
              limit - bytes->size() < sizeof more ? limit - bytes->size() : sizeof more;
          if (!read_into(more, room, &filled)) return false;
          bytes->append(more, filled);
          if (filled < room) break;
        }
        return true;
      },
      [&]() noexcept { return RefuseTooLarge(error, Step::kRead, path); });
}

}  // namespace varez::platform

#endif  // VAREZ_PLATFORM_ENV_COMMON_H
