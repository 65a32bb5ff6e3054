// How the Envs fill a FileError (env.h), where every system does it alike:
// the kind of a failure that the C library reports in errno, and a refusal
// of the library's own. Only the implementations of an Env use these.
//
// Threads: any thread.
#ifndef VAREZ_PLATFORM_ENV_ERRORS_H
#define VAREZ_PLATFORM_ENV_ERRORS_H

#include <string>

#include "platform/env.h"

namespace varez::platform {

// The kind of failure that the errno value `code` names; kOther for a code
// no kind stands for.
ErrorKind KindOfErrno(int code);

// Records, when error is not null, that the library refused `step` on
// `path` itself: `kind` and `reason`, no system code. Returns false.
bool Refuse(FileError* error, Step step, const std::string& path, ErrorKind kind,
            const char* reason);

// Records, when error is not null and as far as memory allows, that the
// file at `path` is too large to hold in memory (kTooLarge). Returns false.
bool RefuseTooLarge(FileError* error, Step step, const std::string& path) noexcept;

}  // namespace varez::platform

#endif  // VAREZ_PLATFORM_ENV_ERRORS_H
