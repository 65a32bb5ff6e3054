// Memory hints on POSIX: transparent huge pages where the system has them.
#include <sys/mman.h>

#include <cstdint>

#include "platform/memory.h"

namespace varez::platform {

void AdviseWrittenWhole(void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  // Only the whole large pages inside the block: advice covers whole pages,
  // and the block's first and last bytes share pages with other blocks.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (begin + size) & ~(kLargePage - 1);
  // A hint: a system that refuses it (no huge pages, an old kernel) leaves
  // the memory as it was.
  if (data != nullptr && size >= kLargePage && first < end) {
    static_cast<void>(madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE));
  }
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

}  // namespace varez::platform
