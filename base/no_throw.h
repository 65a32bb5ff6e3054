// The library's boundary for memory that runs out.
//
// The library's interface functions throw nothing. Memory that runs out
// inside one (std::bad_alloc, or std::length_error for a text longer than a
// string can hold) ends the call as a failure, reported as that function
// reports its failures. Code inside the library lets the exception rise to
// the function that answers the caller, which runs its work through NoThrow
// and says there what a failure for memory answers and leaves behind. Every
// other exception would be a fault of the library and is not caught here.
//
// The C interface turns every exception into a status at a boundary of its
// own (capi/boundary.h), and says that memory ran out in the same words.
//
// Threads: any thread.
#ifndef VAREZ_BASE_NO_THROW_H
#define VAREZ_BASE_NO_THROW_H

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace varez::base {

// What a failure for memory says, where it says anything.
inline constexpr char kOutOfMemory[] = "out of memory";

// Runs `body` and gives what it returns. When memory runs out inside it,
// gives what `on_no_memory` returns instead, which must not throw.
template <class Body, class OnNoMemory>
auto NoThrow(Body&& body, OnNoMemory&& on_no_memory) -> decltype(body()) {
  static_assert(std::is_nothrow_invocable_v<OnNoMemory&>,
                "what a call answers when memory runs out may not throw");
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return on_no_memory();
  } catch (const std::length_error&) {
    return on_no_memory();
  }
}

// Puts `message` into *text (when text is not null) where there is room for
// it; *text keeps what it held otherwise.
inline void Say(std::string* text, std::string_view message) noexcept {
  if (text == nullptr) return;
  NoThrow([&] { text->assign(message); }, []() noexcept {});
}

// Says kOutOfMemory in *reason (when not null), as far as memory allows, and
// gives false: the failure it is.
inline bool FailForMemory(std::string* reason) noexcept {
  Say(reason, kOutOfMemory);
  return false;
}

}  // namespace varez::base

#endif  // VAREZ_BASE_NO_THROW_H
