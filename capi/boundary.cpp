#include "capi/boundary.h"

#include "base/no_throw.h"
#include "capi/contents.h"

namespace varez::capi {
namespace {

thread_local ErrorRecord last_error;

}  // namespace

void ErrorRecord::Set(varez_status status, std::string_view message, unsigned line) noexcept {
  line_ = line;
  base::NoThrow(
      [&] {
        text_.assign(message.data(), message.size());
        fixed_ = nullptr;
      },
      // No room for the message: the status's own name says what failed.
      [&]() noexcept { fixed_ = varez_status_name(status); });
}

const char* ErrorRecord::message() const noexcept {
  return fixed_ != nullptr ? fixed_ : text_.c_str();
}

bool SaysOutOfMemory(const std::string& reason) noexcept {
  // The platform's words for a file whose bytes found no room.
  return reason.empty() || reason == base::kOutOfMemory ||
         reason.find("is too large to hold in memory") != std::string::npos;
}

varez_status Record(varez_document* own, varez_status status, std::string_view message,
                    unsigned line) noexcept {
  last_error.Set(status, message, line);
  if (own != nullptr) own->error.Set(status, message, line);
  return status;
}

const ErrorRecord& LastError() noexcept { return last_error; }

}  // namespace varez::capi
