// The one boundary between the C interface and the C++ inside it: every
// function of varez/varez_c.h that can fail runs its body through Guarded,
// which turns whatever the body throws into a varez_status and records the
// reason, so that no exception ever reaches a C caller.
//
// Inside a body, a refusal is thrown as a Refusal (status, message, line);
// std::bad_alloc, and std::length_error for a text longer than a string can
// hold, become VAREZ_ERR_NO_MEMORY, as for the library's own no-throw
// functions (base/no_throw.h); any other exception is a fault of the
// library, VAREZ_ERR_INTERNAL with its text.
//
// Threads: Guarded may run on any thread; the last error is per thread, and a
// document's message belongs to the document (one thread at a time).
#ifndef VAREZ_CAPI_BOUNDARY_H
#define VAREZ_CAPI_BOUNDARY_H

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/no_throw.h"
#include "varez/varez_c.h"

namespace varez::capi {

// A failure's reason: its message and the line of the file it names (0 for
// none). Setting it never throws: when there is no memory for the message, a
// fixed text stands in.
class ErrorRecord {
 public:
  void Set(varez_status status, std::string_view message, unsigned line) noexcept;
  // "" before the first failure.
  const char* message() const noexcept;
  unsigned line() const noexcept { return line_; }

 private:
  std::string text_;
  const char* fixed_ = nullptr;
  unsigned line_ = 0;
};

// What a body throws to end its call with `status`.
class Refusal : public std::exception {
 public:
  Refusal(varez_status status, std::string message, unsigned line = 0)
      : status_(status), message_(std::move(message)), line_(line) {}
  varez_status status() const noexcept { return status_; }
  const std::string& message() const noexcept { return message_; }
  unsigned line() const noexcept { return line_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  varez_status status_;
  std::string message_;
  unsigned line_;
};

[[noreturn]] inline void Refuse(varez_status status, std::string message, unsigned line = 0) {
  throw Refusal(status, std::move(message), line);
}

// Whether a reason in words, as the library's functions give one with a
// failure, says that memory ran out: base::kOutOfMemory, or no reason at all
// (there was no memory for it either).
bool SaysOutOfMemory(const std::string& reason) noexcept;

// Records a failure in the calling thread's last error and, when `own` is not
// null, in that document's message. Returns `status`.
varez_status Record(varez_document* own, varez_status status, std::string_view message,
                    unsigned line) noexcept;

// The calling thread's last error.
const ErrorRecord& LastError() noexcept;

// Runs `body` (which returns nothing) and answers VAREZ_OK, or the status of
// what it threw, recorded for `own` (the document the call is on, or null).
template <class Body>
varez_status Guarded(varez_document* own, Body&& body) noexcept {
  try {
    body();
    return VAREZ_OK;
  } catch (const Refusal& refusal) {
    return Record(own, refusal.status(), refusal.message(), refusal.line());
  } catch (const std::bad_alloc&) {
    return Record(own, VAREZ_ERR_NO_MEMORY, base::kOutOfMemory, 0);
  } catch (const std::length_error&) {
    return Record(own, VAREZ_ERR_NO_MEMORY, base::kOutOfMemory, 0);
  } catch (const std::exception& error) {
    return Record(own, VAREZ_ERR_INTERNAL, error.what(), 0);
  } catch (...) {
    return Record(own, VAREZ_ERR_INTERNAL, "an exception of an unknown type", 0);
  }
}

}  // namespace varez::capi

#endif  // VAREZ_CAPI_BOUNDARY_H
